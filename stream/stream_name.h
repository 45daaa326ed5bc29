// Stream names: separator normalisation and prefix tests.
#pragma once

// Turns the run of separators after the first colon into forward slashes, in
// place: "mem:\\pages" becomes "mem://pages", "C:\dir\a.pda" becomes "C:/dir\a.pda".
void NormaliseStreamName(char* name);

// True when name begins with prefix, letter case ignored.
bool HasPrefixIgnoringCase(const char* name, const char* prefix);
