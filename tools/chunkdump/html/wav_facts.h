// What a WAV file holds, read from its fmt and data chunks, so that a card
// can say it without playing the sound.
#pragma once

#include <string>

#include "chunkfile/record_reader.h"

// "0.25 s, 44100 Hz, stereo, 16-bit PCM", or what is wrong with the file
// ("no fmt chunk"). Reads nothing outside `payload`.
std::string wavFacts(chunkfile::Bytes payload);
