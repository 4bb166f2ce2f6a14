chunk out.chk {
data self { file out.chk ; }
}
chunk two.chk { data prev { file out.chk ; } }
