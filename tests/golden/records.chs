// Record cases: stale bytes in the id and path fields, a source on a copy
// buffer edge, sources that cannot be opened, a second chunk file.
chunk records.chk
{
    data a_long_identifier_to_leave_a_tail { file "two words.bin" ; }
    data short { file sub\one.bin ; }
    picture pic { file thousand.bin ; }
    wave snd { file sub\one.bin ; }
    data again { }
    data gone { file missing.bin ; }
    data own { file records.chk ; }
    picture replaced data empty file empty.bin }
    DATA MixedCase { FILE sub\one.bin ; }
}
}
chunk records2.chk
    data after }
}
