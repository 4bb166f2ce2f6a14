chunk one.chk
data a { file k.bin ; }
chunk two.chk
data b { file empty.dat ; }
data c }
}
