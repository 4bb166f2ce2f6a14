// Property cases: every statement, the fields that pictures and waves share,
// values carried over from record to record, numbers at their edges.
chunk properties.chk
{
    picture p1 { file src.bin ; layertype LIGHT ; opacity 0.25 ; colorkey FF00ff ; sysmem ; }
    picture p2 { file src.bin ; layertype dark ; opacity -1.5e2 ; mask 12345678 ; }
    wave w1 { file src.bin ; volume 0.8 ; balance -0.25 ; loop ; }
    picture p3 { file src.bin ; layertype unknown ; }
    wave w2 { file src.bin ; opacity 0.5 ; colorkey 3fe00000 ; }
    wave w3 { file src.bin ; volume 1e400 ; balance none ; }
    picture p4 { file src.bin ; opacity .5 ; layertype Addition ; colorkey 0x10 ; sysmem ; }
    data d { file src.bin ; volume 1e-400 ; }
    picture p5 { file src.bin ; }
}
