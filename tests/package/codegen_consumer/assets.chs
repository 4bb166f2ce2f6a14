// Packed into assets.chk in the build folder; assets.h names its records.
chunk assets.chk
{
    picture sprites\hero { file art\sprites\hero.bmp ; opacity 0.5 ; }
    data level { file art\level.dat ; }
}
