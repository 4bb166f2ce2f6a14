// Packed by the chunk_file rule in BUILD.bazel, and by the CMake-built
// chunkc in run_test.sh: the two chunk files must be the same bytes.
chunk assets.chk
{
    picture hero { file art\hero.bmp ; opacity 0.5 ; colorkey ff00ff ; }
    wave jump { file sounds\jump.wav ; volume 0.8 ; loop ; }
    data level1 { file .\art\..\level1.dat ; }
}
