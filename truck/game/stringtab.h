// stringtab.h -- STRINGTAB: the 75 player-facing messages in five languages (0 English, 1 German,
// 2 French, 3 Italian, 4 Spanish), upper case, accented letters as the text renderer's "^"
// escapes; the operator's language setting chooses the table.
#pragma once

constexpr int STRINGTAB_LANGUAGES = 5;
constexpr int STRINGTAB_STRINGS = 75;

// Each language's 75 strings and a null.
extern const char* const* const Stringtab_apLanguages[STRINGTAB_LANGUAGES];
extern int Stringtab_nLanguage; // -1 until one is chosen
extern const char* const* Stringtab_pCurrent;

int stringtab_ModuleInit();
// n below 5 becomes the language; other values change nothing.
void stringtab_SetLanguage(int n);
// String n of the language (language 0 chosen first when none is); null for n outside 0-74.
const char* const* stringtab_Get(int n);
