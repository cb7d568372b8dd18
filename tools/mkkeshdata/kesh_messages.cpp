// kesh_messages.cpp -- the six message files: our own texts in six languages. Table 1 holds
// messages 0-244 (a few of them coded strings), tables 2 and 3 the sections with their entries
// (sections 38, 39, 46, 56 and 57 among them), tables 4-6 the lists; the number tables have odd
// counts, so each is padded. Every file stays within its row's reserved size, the last language
// the largest.
#include <cstdio>
#include <string>

#include "tools/mkkeshdata/kesh_content.h"

namespace kesh_content
{
namespace
{
struct Language
{
  const char* word; // "message" in the language
  const char* names[6];
  const char* setup[6];  // the set-up page's rows and its prompt
  const char* menu[8];   // the main menu's heading (message 40), then its game types (group 23)
  const char* logo;      // the logo page's line (message 243)
  const char* splash[2]; // the splash page's prompt and second line (messages 32 and 244)
  const char* title[11]; // the title's heading (message 39), then its slots' texts (group 21)
  const char* hud[5];    // the race HUD's: wrong way (26), the speed units (213, 214), the
                         // gear's label (215) and the lap counter (217, the lap and the laps)
};
const Language LANGUAGES[6] = {
    {"MESSAGE",
     {"ENGLISH", "SPANISH", "ITALIAN", "GERMAN", "DUTCH", "FRENCH"},
     {"GAME TYPE", "TRACK", "PLAYERS", "DRONES", "LAPS", "PRESS CROSS TO RACE"},
     {"CHOOSE A GAME", "RACE", "SPRINT", "GHOST RACE", "SERIES", "STUNT ARENA", "GAUNTLET",
      "BATTLE"},
     "A GAME OF OUR OWN, MADE FOR THIS MACHINE",
     {"PRESS START", "FRONT END BUILD 1"},
     {"KESH", "PLAY", "STATISTICS", "OPTIONS", "AUDIO", "DISPLAY", "-", "SEQUENCES", "-", "-", "-"},
     {"WRONG WAY", "MPH", "KM/H", "GEAR", "LAP %d/%d"}},
    {"MENSAJE",
     {"INGLES", "ESPA\x84OL", "ITALIANO", "ALEMAN", "HOLANDES", "FRANCES"},
     {"TIPO DE JUEGO", "CIRCUITO", "JUGADORES", "RIVALES", "VUELTAS", "PULSA X PARA CORRER"},
     {"ELIGE UN JUEGO", "CARRERA", "SPRINT", "FANTASMA", "SERIE", "ACROBACIAS", "DESAFIO",
      "BATALLA"},
     "UN JUEGO PROPIO, HECHO PARA ESTA MAQUINA",
     {"PULSA START", "VERSION 1"},
     {"KESH", "JUGAR", "ESTADISTICAS", "OPCIONES", "SONIDO", "PANTALLA", "-", "SECUENCIAS", "-",
      "-", "-"},
     {"SENTIDO CONTRARIO", "MPH", "KM/H", "MARCHA", "VUELTA %d/%d"}},
    {"MESSAGGIO",
     {"INGLESE", "SPAGNOLO", "ITALIANO", "TEDESCO", "OLANDESE", "FRANCESE"},
     {"TIPO DI GIOCO", "PISTA", "GIOCATORI", "AVVERSARI", "GIRI", "PREMI X PER CORRERE"},
     {"SCEGLI UN GIOCO", "GARA", "SPRINT", "FANTASMA", "SERIE", "ACROBAZIE", "SFIDA", "BATTAGLIA"},
     "UN GIOCO NOSTRO, FATTO PER QUESTA MACCHINA",
     {"PREMI START", "VERSIONE 1"},
     {"KESH", "GIOCA", "STATISTICHE", "OPZIONI", "AUDIO", "SCHERMO", "-", "SEQUENZE", "-", "-",
      "-"},
     {"CONTROMANO", "MPH", "KM/H", "MARCIA", "GIRO %d/%d"}},
    {"NACHRICHT",
     {"ENGLISCH", "SPANISCH", "ITALIENISCH", "DEUTSCH", "NIEDERLANDISCH", "FRANZOSISCH"},
     {"SPIELART", "STRECKE", "SPIELER", "GEGNER", "RUNDEN", "X DRUCKEN ZUM START"},
     {"SPIEL WAHLEN", "RENNEN", "SPRINT", "GEISTERRENNEN", "SERIE", "STUNTS", "SPIESSRUTEN",
      "KAMPF"},
     "EIN EIGENES SPIEL FUR DIESE MASCHINE",
     {"START DRUCKEN", "VERSION 1"},
     {"KESH", "SPIELEN", "STATISTIK", "OPTIONEN", "TON", "BILD", "-", "SEQUENZEN", "-", "-", "-"},
     {"FALSCHE RICHTUNG", "MPH", "KM/H", "GANG", "RUNDE %d/%d"}},
    {"BERICHT",
     {"ENGELS", "SPAANS", "ITALIAANS", "DUITS", "NEDERLANDS", "FRANS"},
     {"SPELSOORT", "CIRCUIT", "SPELERS", "TEGENSTANDERS", "RONDES", "DRUK X OM TE RACEN"},
     {"KIES EEN SPEL", "RACE", "SPRINT", "SPOOKRACE", "SERIE", "STUNTS", "UITDAGING", "GEVECHT"},
     "EEN EIGEN SPEL, GEMAAKT VOOR DEZE MACHINE",
     {"DRUK OP START", "VERSIE 1"},
     {"KESH", "SPELEN", "STATISTIEKEN", "OPTIES", "GELUID", "BEELD", "-", "REEKSEN", "-", "-", "-"},
     {"VERKEERDE KANT", "MPH", "KM/U", "VERSNELLING", "RONDE %d/%d"}},
    {"MESSAGE",
     {"ANGLAIS", "ESPAGNOL", "ITALIEN", "ALLEMAND", "NEERLANDAIS",
      "FRAN\x82"
      "AIS"},
     {"TYPE DE JEU", "CIRCUIT", "JOUEURS", "ADVERSAIRES", "TOURS", "APPUIE SUR X"},
     {"CHOISIS UN JEU", "COURSE", "SPRINT", "FANTOME", "SERIE", "CASCADES", "DEFI", "BATAILLE"},
     "UN JEU A NOUS, FAIT POUR CETTE MACHINE",
     {"APPUIE SUR START", "VERSION 1"},
     {"KESH", "JOUER", "STATISTIQUES", "OPTIONS", "SON", "ECRAN", "-", "SEQUENCES", "-", "-", "-"},
     {"MAUVAIS SENS", "MPH", "KM/H", "VITESSE", "TOUR %d/%d"}},
};
// Bytes each file is made up to: under its row's reserved size, the last language the largest.
constexpr size_t FILE_SIZES[6] = {11500, 12000, 11900, 12200, 12100, 12400};
// Where message m is in a language's HUD texts, -1 elsewhere.
int HudText(int m)
{
  constexpr int HUD_MESSAGES[5] = {26, 213, 214, 215, 217};
  for (int k = 0; k < 5; k++)
    if (HUD_MESSAGES[k] == m)
      return k;
  return -1;
}
constexpr int MESSAGES = 245, SECTIONS = 59, LISTS = 5, LIST_ENTRIES = 15, LIST_STRINGS = 12;
// Sections and their entry counts; the others hold three entries each.
int SectionSize(int s)
{
  switch (s)
  {
  case 38:
    return 6; // the language names
  case 21:
    return 10; // the title's slots
  case 23:
    return 7; // the main menu's game types
  case 39:
    return 4;
  case 46:
    return 5;
  case 56:
  case 57:
    return 8;
  default:
    return 3;
  }
}

void Put16(Bytes& b, size_t at, uint32_t v)
{
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(Bytes& b, size_t at, uint32_t v)
{
  for (int i = 0; i < 4; i++)
    b[at + size_t(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// A coded string: 0xFF, then each character as (0, byte), then (0, 0).
std::string Coded(const std::string& s)
{
  std::string out(1, '\xFF');
  for (char c : s)
  {
    out += '\0';
    out += c;
  }
  out += std::string(2, '\0');
  return out;
}
} // namespace

Bytes MessageFile(int language)
{
  const Language& l = LANGUAGES[language];
  std::vector<std::string> messages, entries, strings;
  char text[96];
  for (int m = 0; m < MESSAGES; m++)
  {
    if (m < 6)
      messages.push_back(std::string(l.setup[m]) + '\0');
    else if (m == 40)
      messages.push_back(std::string(l.menu[0]) + '\0');
    else if (m == 243)
      messages.push_back(std::string(l.logo) + '\0');
    else if (m == 32 || m == 244)
      messages.push_back(std::string(l.splash[m == 244]) + '\0');
    else if (m == 39)
      messages.push_back(std::string(l.title[0]) + '\0');
    else if (HudText(m) >= 0)
      messages.push_back(std::string(l.hud[HudText(m)]) + '\0');
    else if (m % 40 == 20) // a few coded strings (20, 60, 100, ...), 120 among them
    {
      std::snprintf(text, sizeof text, "%s %d %s", l.word, m, l.names[language]);
      messages.push_back(Coded(text));
    }
    else
    {
      std::snprintf(text, sizeof text, "%s %d", l.word, m);
      messages.push_back(std::string(text) + '\0');
    }
  }
  std::vector<uint32_t> sectionStart;
  for (int s = 0; s < SECTIONS; s++)
  {
    sectionStart.push_back(static_cast<uint32_t>(entries.size()));
    for (int k = 0; k < SectionSize(s); k++)
    {
      if (s == 38)
        entries.push_back(std::string(l.names[k]) + '\0');
      else if (s == 23)
        entries.push_back(std::string(l.menu[1 + k]) + '\0');
      else if (s == 21)
        entries.push_back(std::string(l.title[1 + k]) + '\0');
      else
      {
        std::snprintf(text, sizeof text, "S%d.%d", s, k);
        entries.push_back(std::string(text) + '\0');
      }
    }
  }
  const uint32_t listStart[LISTS] = {0, 3, 6, 9, 12};
  for (int k = 0; k < LIST_STRINGS; k++)
  {
    std::snprintf(text, sizeof text, "L%d %s", k, l.word);
    strings.push_back(k % 5 == 4 ? Coded(text) : std::string(text) + '\0');
  }
  const auto numberBytes = [](int n) { return size_t(4 + 2 * ((n + 1) & ~1)); };
  const size_t tables = 4 + 4 * messages.size() + numberBytes(SECTIONS) + 4 + 4 * entries.size() +
                        numberBytes(LISTS) + numberBytes(LIST_ENTRIES) + 4 + 4 * strings.size();
  Bytes b(tables, 0);
  size_t p = 0;
  const auto offsetTable = [&](const std::vector<std::string>& ss, std::vector<size_t>& slots)
  {
    Put16(b, p, static_cast<uint32_t>(ss.size()));
    p += 4;
    for (size_t i = 0; i < ss.size(); i++, p += 4)
      slots.push_back(p);
  };
  const auto numberTable = [&](const std::vector<uint32_t>& values)
  {
    Put16(b, p, static_cast<uint32_t>(values.size()));
    p += 4;
    for (size_t i = 0; i < values.size(); i++)
      Put16(b, p + 2 * i, values[i]);
    p += 2 * ((values.size() + 1) & ~size_t{1});
  };
  std::vector<size_t> messageSlots, entrySlots, stringSlots;
  offsetTable(messages, messageSlots);
  numberTable(sectionStart);
  offsetTable(entries, entrySlots);
  numberTable(std::vector<uint32_t>(listStart, listStart + LISTS));
  std::vector<uint32_t> listEntries;
  for (int k = 0; k < LIST_ENTRIES; k++)
    listEntries.push_back(static_cast<uint32_t>((k * 5) % LIST_STRINGS));
  numberTable(listEntries);
  offsetTable(strings, stringSlots);
  // The strings after the tables, in table order; the last list string pads the file.
  const auto place = [&](const std::vector<std::string>& ss, const std::vector<size_t>& slots)
  {
    for (size_t i = 0; i < ss.size(); i++)
    {
      Put32(b, slots[i], static_cast<uint32_t>(b.size()));
      b.insert(b.end(), ss[i].begin(), ss[i].end());
    }
  };
  place(messages, messageSlots);
  place(entries, entrySlots);
  place(strings, stringSlots);
  if (b.size() < FILE_SIZES[language])
  {
    std::string pad(FILE_SIZES[language] - b.size() - 1, '.');
    Put32(b, stringSlots.back(), static_cast<uint32_t>(b.size()));
    b.insert(b.end(), pad.begin(), pad.end());
    b.push_back(0);
  }
  return b;
}
} // namespace kesh_content
