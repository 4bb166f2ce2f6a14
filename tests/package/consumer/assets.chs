// Packed into assets.chk in the build folder.
chunk assets.chk
{
    picture hero { file "art\hero image.bmp" ; opacity 0.5 ; }
    data level { file level.dat ; }
}
