chunk out.chk { data d1 { file missing.bin ; } }
