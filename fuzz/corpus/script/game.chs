// The assets of a small game, packed into game.chk.
// Run from this folder:  chunkc game.chs
// Paths use backslashes: a forward slash ends a word.

chunk game.chk
{
    // The player sprite: drawn normally, magenta is transparent.
    picture hero
    {
        file assets\hero.bmp ;
        layertype normal ;
        opacity 1.0 ;
        colorkey ff00ff ;
    }

    // A glow drawn over the scene by adding light, half strength, kept in
    // system memory. Properties carry over from the picture above unless
    // they are set again.
    picture glow
    {
        file assets\glow.bmp ;
        layertype addition ;
        opacity 0.5 ;
        sysmem ;
    }

    /* The jump sound: a little quieter, slightly to the right, looping. */
    wave jump
    {
        file assets\jump.wav ;
        volume 0.8 ;
        balance 0.25 ;
        loop ;
    }

    data level1
    {
        file assets\level1.dat ;
    }
}
