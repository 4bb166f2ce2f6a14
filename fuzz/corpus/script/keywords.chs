CHUNK out.chk { Picture p { FILE pic.bmp ; LayerType bogus ; colorkey 0xff ; mask -1 ; opacity abc ; } texture data t { file a.bin ; } }
