chunk out.chk
{
    picture hero
    {
        file pic.bmp ;
        layertype addition ;
        opacity 0.5 ;
        colorkey ff00ff ;
        sysmem ;
    }
    wave jump { file dir\x.wav ; volume 0.8 ; balance -0.25 ; loop ; }
    data level1 { file a.bin ; }
}
