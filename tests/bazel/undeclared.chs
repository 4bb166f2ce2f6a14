// Names a source that the chunk_file rule for it does not declare.
chunk undeclared.chk
{
    data level1 { file level1.dat ; }
    data level2 { file levels\level2.dat ; }
}
