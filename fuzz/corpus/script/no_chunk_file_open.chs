data early { file a.bin ; }
chunk out.chk { picture a data b { file a.bin ; } loop} }
}
