chunk big.chk {
data b1 { file big.dat ; }
data b2 { file big.dat ; }
data s { file a.bin ; }
}
