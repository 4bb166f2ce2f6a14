// Packed into assets.chk next to this script.
chunk assets.chk
{
    picture hero { file "art\hero image.bmp" ; opacity 0.5 ; }
    data level { file level.dat ; }
}
