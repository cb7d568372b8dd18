// mkdisc.cpp -- lays out a disc folder (and optionally an ISO 9660 image) from a manifest.
//
//   mkdisc --manifest FILE --out DIR [--iso IMAGE] [--volume NAME]
//
// A manifest line is "DISCPATH SOURCE": SOURCE is a host file (relative to the manifest's
// folder), "@text:CONTENT" (escapes \n \r \t \\) or "@empty". Lines starting with '#' and
// blank lines are skipped. The folder is brought up to date in place: files whose source did
// not change are left alone, files the manifest no longer lists are removed. A stamp beside
// the folder (DIR.mkdisc) marks it as made here; mkdisc refuses to touch a non-empty folder
// without one. The image is made from the folder with xorriso, every date in it one fixed time.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
constexpr size_t MAX_NAME = 30; // ISO 9660 names with relaxed length, before ";1"

struct Entry
{
  std::string disc_path; // as written, '/' separators
  std::string source;    // host path, or empty for text
  std::string text;      // content of @text: / @empty
  bool is_text = false;
  int line = 0;
};

std::string Upper(std::string s)
{
  for (char& c : s)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string Trim(const std::string& s)
{
  const size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos)
    return "";
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

std::string Unescape(const std::string& s)
{
  std::string out;
  for (size_t i = 0; i < s.size(); ++i)
  {
    if (s[i] != '\\' || i + 1 == s.size())
    {
      out += s[i];
      continue;
    }
    switch (s[i + 1])
    {
    case 'n':
      out += '\n';
      break;
    case 'r':
      out += '\r';
      break;
    case 't':
      out += '\t';
      break;
    case '\\':
      out += '\\';
      break;
    default:
      out += s[i];
      continue; // an unknown escape stays as written
    }
    ++i;
  }
  return out;
}

// Checks a disc path and brings it to "DIR/NAME.EXT" form. Names must survive ISO 9660 as
// they are, so that a folder disc and its image hold the same names.
bool CheckDiscPath(std::string& path, std::string* error)
{
  std::replace(path.begin(), path.end(), '\\', '/');
  while (!path.empty() && path[0] == '/')
    path.erase(0, 1);
  if (path.size() > 2 && path.compare(path.size() - 2, 2, ";1") == 0)
    path.resize(path.size() - 2);
  if (path.empty())
  {
    *error = "empty disc path";
    return false;
  }
  std::stringstream parts(path);
  std::string part;
  std::vector<std::string> names;
  while (std::getline(parts, part, '/'))
    names.push_back(part);
  for (size_t i = 0; i < names.size(); ++i)
  {
    const std::string& n = names[i];
    const bool last = i + 1 == names.size();
    const size_t dots = static_cast<size_t>(std::count(n.begin(), n.end(), '.'));
    const bool chars_ok = std::all_of(
        n.begin(), n.end(),
        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; });
    if (n.empty() || n.size() > MAX_NAME || !chars_ok || dots > (last ? 1u : 0u) || n == ".")
    {
      *error = "disc path \"" + path + "\": \"" + n +
               "\" is not a disc name (letters, digits, "
               "'_', one '.' in a file name, at most 30 characters)";
      return false;
    }
  }
  return true;
}

bool ReadManifest(const fs::path& manifest, std::vector<Entry>* entries, std::string* error)
{
  std::ifstream in(manifest);
  if (!in)
  {
    *error = manifest.string() + ": cannot read";
    return false;
  }
  const fs::path base = manifest.parent_path();
  std::map<std::string, int> seen; // upper-case path -> line
  std::string raw;
  for (int line = 1; std::getline(in, raw); ++line)
  {
    const std::string text = Trim(raw);
    const std::string where = manifest.string() + ":" + std::to_string(line) + ": ";
    if (text.empty() || text[0] == '#')
      continue;
    const size_t gap = text.find_first_of(" \t");
    if (gap == std::string::npos)
    {
      *error = where + "expected \"DISCPATH SOURCE\"";
      return false;
    }
    Entry e;
    e.line = line;
    e.disc_path = text.substr(0, gap);
    const std::string source = Trim(text.substr(gap));
    if (!CheckDiscPath(e.disc_path, error))
    {
      *error = where + *error;
      return false;
    }
    if (source.rfind("@text:", 0) == 0)
    {
      e.is_text = true;
      e.text = Unescape(source.substr(6));
    }
    else if (source == "@empty")
      e.is_text = true;
    else if (source[0] == '@')
    {
      *error = where + "unknown source \"" + source + "\" (@text:, @empty or a file)";
      return false;
    }
    else
    {
      fs::path p(source);
      if (p.is_relative())
        p = base / p;
      std::error_code ec;
      if (!fs::is_regular_file(p, ec))
      {
        *error = where + "source " + p.string() + " is not a file";
        return false;
      }
      e.source = p.string();
    }
    const std::string key = Upper(e.disc_path);
    if (auto it = seen.find(key); it != seen.end())
    {
      *error =
          where + e.disc_path + " is already on the disc (line " + std::to_string(it->second) + ")";
      return false;
    }
    seen[key] = line;
    entries->push_back(std::move(e));
  }
  // A name cannot be both a file and a folder.
  for (const Entry& e : *entries)
    for (size_t slash = e.disc_path.find('/'); slash != std::string::npos;
         slash = e.disc_path.find('/', slash + 1))
      if (auto it = seen.find(Upper(e.disc_path.substr(0, slash))); it != seen.end())
      {
        *error = manifest.string() + ":" + std::to_string(e.line) + ": " + e.disc_path +
                 " lies inside the file of line " + std::to_string(it->second);
        return false;
      }
  return true;
}

std::string ReadAll(const fs::path& p, bool* ok)
{
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  *ok = static_cast<bool>(in) || in.eof();
  return s.str();
}

// Replaces dest by a new file through a rename, so a program running from the old file
// (an executable cannot be rewritten while it runs) keeps its copy.
bool Install(const Entry& e, const fs::path& dest, std::string* error)
{
  std::error_code ec;
  fs::create_directories(dest.parent_path(), ec);
  const fs::path part = dest.string() + ".mkdisc-part";
  if (e.is_text)
  {
    bool same = false;
    if (fs::is_regular_file(dest, ec))
    {
      bool ok = false;
      same = ReadAll(dest, &ok) == e.text && ok;
    }
    if (same)
      return true;
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << e.text;
    out.close();
    if (!out)
    {
      *error = "cannot write " + part.string();
      return false;
    }
  }
  else
  {
    const auto src_time = fs::last_write_time(e.source, ec);
    if (fs::is_regular_file(dest, ec) && fs::file_size(dest, ec) == fs::file_size(e.source, ec) &&
        fs::last_write_time(dest, ec) == src_time)
      return true;
    fs::remove(part, ec);
    if (!fs::copy_file(e.source, part, ec))
    {
      *error = "cannot copy " + e.source + " to " + part.string() + ": " + ec.message();
      return false;
    }
    fs::permissions(part, fs::status(e.source, ec).permissions(), ec);
    fs::last_write_time(part, src_time, ec);
  }
  fs::rename(part, dest, ec);
  if (ec)
  {
    *error = "cannot rename " + part.string() + " to " + dest.string() + ": " + ec.message();
    return false;
  }
  return true;
}

// Removes what the manifest does not list, and folders left empty.
void RemoveStale(const fs::path& out, const std::set<fs::path>& keep)
{
  std::error_code ec;
  std::vector<fs::path> files, dirs;
  for (auto it = fs::recursive_directory_iterator(out, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec))
    (it->is_directory(ec) && !it->is_symlink(ec) ? dirs : files).push_back(it->path());
  for (const fs::path& f : files)
    if (!keep.count(f))
      fs::remove(f, ec);
  std::sort(dirs.rbegin(), dirs.rend()); // deepest first
  for (const fs::path& d : dirs)
    if (fs::is_empty(d, ec))
      fs::remove(d, ec);
}

bool MakeImage(const fs::path& folder, const fs::path& image, const std::string& volume,
               std::string* error)
{
  std::error_code ec;
  if (!image.parent_path().empty())
    fs::create_directories(image.parent_path(), ec);
  const std::string part = image.string() + ".mkdisc-part";
  // Every date in the image is one fixed time (SOURCE_DATE_EPOCH when it is a number, else
  // 2000-01-01), not the build's or the files' times: the same files give the same bytes.
  std::string epoch = "946684800";
  if (const char* given = std::getenv("SOURCE_DATE_EPOCH");
      given && *given && std::strspn(given, "0123456789") == std::strlen(given) &&
      std::strlen(given) <= 11)
    epoch = given;
  const std::vector<std::string> args = {"xorriso",
                                         "-as",
                                         "mkisofs",
                                         "-quiet",
                                         "--norock",
                                         "-iso-level",
                                         "3",
                                         "-l",
                                         "-V",
                                         volume,
                                         "-o",
                                         part,
                                         folder.string(),
                                         "--",
                                         "-volume_date",
                                         "all_file_dates",
                                         "=" + epoch};
  std::vector<char*> argv;
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // xorriso's banner and notes are shown only when it fails.
  const std::string log = image.string() + ".mkdisc-log";
  const pid_t pid = fork();
  if (pid == 0)
  {
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0)
    {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    setenv("SOURCE_DATE_EPOCH", epoch.c_str(), 1);
    execvp(argv[0], argv.data());
    std::fprintf(stderr, "mkdisc: cannot run xorriso: %s\n", std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
  {
    fs::remove(part, ec);
    bool ok = false;
    *error = "xorriso failed making " + image.string() + ":\n" + ReadAll(log, &ok);
    fs::remove(log, ec);
    return false;
  }
  fs::remove(log, ec);
  fs::rename(part, image, ec);
  if (ec)
  {
    *error = "cannot rename " + part + " to " + image.string() + ": " + ec.message();
    return false;
  }
  return true;
}

int Usage(int status)
{
  std::fprintf(status ? stderr : stdout,
               "usage: mkdisc --manifest FILE --out DIR [--iso IMAGE] [--volume NAME]\n"
               "  manifest lines: DISCPATH SOURCE, SOURCE a file, @text:CONTENT or @empty\n");
  return status;
}

int Fail(const std::string& message)
{
  std::fprintf(stderr, "mkdisc: %s\n", message.c_str());
  return 1;
}
} // namespace

int main(int argc, char** argv)
{
  std::string manifest, out, iso, volume;
  for (int i = 1; i < argc; ++i)
  {
    const std::string arg = argv[i];
    std::string* value = arg == "--manifest" ? &manifest
                         : arg == "--out"    ? &out
                         : arg == "--iso"    ? &iso
                         : arg == "--volume" ? &volume
                                             : nullptr;
    if (arg == "--help" || arg == "-h")
      return Usage(0);
    if (!value || i + 1 == argc)
      return Usage(2);
    *value = argv[++i];
  }
  if (manifest.empty() || out.empty())
    return Usage(2);

  std::string error;
  std::vector<Entry> entries;
  if (!ReadManifest(manifest, &entries, &error))
    return Fail(error);

  std::error_code ec;
  const fs::path out_dir = fs::absolute(out).lexically_normal();
  const fs::path stamp = out_dir.string() + ".mkdisc";
  if (fs::exists(out_dir, ec))
  {
    if (!fs::is_directory(out_dir, ec))
      return Fail(out_dir.string() + " exists and is not a folder");
    if (!fs::is_empty(out_dir, ec) && !fs::exists(stamp, ec))
      return Fail(out_dir.string() + " is not empty and was not made by mkdisc (no " +
                  stamp.string() + "); remove it or choose another --out");
  }
  fs::create_directories(out_dir, ec);
  if (ec)
    return Fail("cannot create " + out_dir.string() + ": " + ec.message());
  std::ofstream(stamp, std::ios::app).close(); // claims the folder before anything is written

  std::set<fs::path> keep;
  std::string listing;
  for (const Entry& e : entries)
  {
    const fs::path dest = out_dir / e.disc_path;
    if (!Install(e, dest, &error))
      return Fail(error);
    keep.insert(dest);
    listing += e.disc_path + "\n";
  }
  RemoveStale(out_dir, keep);
  {
    std::ofstream s(stamp, std::ios::trunc);
    s << listing;
  }

  if (!iso.empty())
  {
    if (volume.empty())
    {
      volume = Upper(out_dir.filename().string());
      for (char& c : volume)
        if (!std::isalnum(static_cast<unsigned char>(c)))
          c = '_';
      volume = volume.substr(0, 32);
    }
    if (!MakeImage(out_dir, iso, volume.empty() ? "DISC" : volume, &error))
      return Fail(error);
  }
  return 0;
}
