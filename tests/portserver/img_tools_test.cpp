// img_tools_test.cpp -- mkimg and dumpimg as programs: a folder goes in, the listing gives
// back every name, kind and size, and every file's bytes are where the listing says.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "iop/portserver/di_format.h"
#include "iop/portserver/di_hash.h"
#include "tests/portserver/di_support.h"

namespace
{
namespace fs = std::filesystem;
using di_test::Bytes;

struct Row
{
  uint32_t id = 0;
  std::string bucket;
  std::string kind;
  uint32_t size = 0;
  uint32_t stored = 0;
  uint32_t offset = 0;
  bool packed = false;
};

class Temp
{
public:
  Temp()
  {
    char pattern[] = "/tmp/img_tools_XXXXXX";
    m_path = ::mkdtemp(pattern);
  }
  ~Temp() { fs::remove_all(m_path); }
  const fs::path& path() const { return m_path; }

private:
  fs::path m_path;
};

int Shell(const std::string& command, std::string* output)
{
  const Temp log;
  const fs::path out = log.path() / "out";
  const int status = std::system((command + " >'" + out.string() + "' 2>&1").c_str());
  std::ifstream in(out);
  *output = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return status;
}

void Write(const fs::path& path, const Bytes& bytes)
{
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

Bytes Read(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// name -> row of a dumpimg listing.
std::map<std::string, Row> ParseListing(const std::string& text)
{
  std::map<std::string, Row> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
  {
    if (line.empty() || line[0] == '#')
      continue;
    std::istringstream fields(line);
    Row r;
    std::string id, packed, name;
    fields >> id >> r.bucket >> r.kind >> r.size >> r.stored >> r.offset >> packed >> name;
    r.id = static_cast<uint32_t>(std::stoul(id, nullptr, 16));
    r.packed = packed == "packed";
    rows[name] = r;
  }
  return rows;
}

std::string ImageName(const std::string& path)
{
  std::string s = "\\" + path;
  for (char& c : s)
    c = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

class ImgTools : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_files = {{"readme.txt", di_test::Text(1000, 1)},
               {"data/noise.bin", di_test::Noise(70000, 2)},
               {"data/level/track.r2", di_test::Text(200001, 3)},
               {"data/level/odd", Bytes{1, 2, 3, 4, 5}},
               {"empty.bin", {}}};
    for (const auto& [path, bytes] : m_files)
      Write(m_dir.path() / "in" / path, bytes);
    fs::create_directories(m_dir.path() / "in" / "nothing");
  }

  std::map<std::string, Bytes> m_files;
  Temp m_dir;
};

TEST_F(ImgTools, ListingRoundTripsTheFolderAndFilesReadBack)
{
  for (const std::string options : {"", "--pack"})
  {
    SCOPED_TRACE(options.empty() ? "plain" : options);
    const fs::path image = m_dir.path() / "out.img";
    std::string output;
    ASSERT_EQ(Shell(std::string(MKIMG) + " " + options + " '" + (m_dir.path() / "in").string() +
                        "' '" + image.string() + "'",
                    &output),
              0)
        << output;
    // The same folder gives the same bytes (discs are rebuilt from it).
    const fs::path again = m_dir.path() / "again.img";
    ASSERT_EQ(Shell(std::string(MKIMG) + " " + options + " '" + (m_dir.path() / "in").string() +
                        "' '" + again.string() + "'",
                    &output),
              0);
    EXPECT_EQ(Read(again), Read(image));
    ASSERT_EQ(Shell(std::string(DUMPIMG) + " '" + image.string() + "'", &output), 0) << output;
    const std::map<std::string, Row> rows = ParseListing(output);

    std::map<std::string, std::pair<std::string, uint32_t>> expected = {
        {"\\", {"folder", 0}},
        {"\\DATA", {"folder", 0}},
        {"\\DATA\\LEVEL", {"folder", 0}},
        {"\\NOTHING", {"folder", 0}}};
    for (const auto& [path, bytes] : m_files)
      expected[ImageName(path)] = {"file", static_cast<uint32_t>(bytes.size())};
    std::map<std::string, std::pair<std::string, uint32_t>> listed;
    std::set<uint32_t> ids;
    for (const auto& [name, row] : rows)
    {
      listed[name] = {row.kind, row.size};
      ids.insert(row.id);
      if (name != "\\")
      {
        const uint32_t b = diHashName(name.data() + 1, static_cast<uint32_t>(name.size() - 1));
        char bucket[32];
        std::snprintf(bucket, sizeof(bucket), "%02u.%02u", b / 64, b % 64);
        EXPECT_EQ(row.bucket, bucket) << name;
      }
    }
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(ids.size(), rows.size());
    EXPECT_EQ(*ids.begin(), static_cast<uint32_t>(DI_FILE_ID_TAG));
    EXPECT_EQ(*ids.rbegin(), static_cast<uint32_t>(DI_FILE_ID_TAG) + rows.size() - 1);

    // The same image through the layer: the listing's figures, and the files' bytes.
    di_test::MemoryImages images;
    const Bytes bytes = Read(image);
    images.Put("host:out.img", bytes);
    diInitImageLayer(images.Io());
    const uint32_t size = diLoadImage("host:out.img", 0, 0);
    ASSERT_GT(size, 0u);
    di_test::GuardedBuffer buffer(size);
    ASSERT_EQ(diLoadImage("host:out.img", buffer.Address(), size), size);
    for (const auto& [path, original] : m_files)
    {
      const Row& row = rows.at(ImageName(path));
      const int32_t id = diSearchFile(path.c_str());
      EXPECT_EQ(static_cast<uint32_t>(id), row.id);
      EXPECT_EQ(diGetFileOffset(id), row.offset);
      EXPECT_EQ(diGetFileStoredSize(id), row.stored);
      EXPECT_EQ(row.packed, !options.empty() && !original.empty());
      Bytes stored = di_test::StoredBytes(bytes, row.offset, row.stored);
      if (row.packed)
      {
        bool ok = false;
        stored = di_test::Unpack(stored, &ok);
        EXPECT_TRUE(ok) << path;
      }
      EXPECT_EQ(stored, original) << path;
    }
    diUnloadImage();
  }
}

TEST_F(ImgTools, ExtensionFolderImage)
{
  const fs::path image = m_dir.path() / "flat.img";
  std::string output;
  ASSERT_EQ(Shell(std::string(MKIMG) + " --flat --ext-folders '" + (m_dir.path() / "in").string() +
                      "' '" + image.string() + "'",
                  &output),
            0)
      << output;
  ASSERT_EQ(Shell(std::string(DUMPIMG) + " '" + image.string() + "'", &output), 0) << output;
  const std::map<std::string, Row> rows = ParseListing(output);
  EXPECT_EQ(rows.count("\\R2\\TRACK.R2"), 1u);
  EXPECT_EQ(rows.count("\\BIN\\NOISE.BIN"), 1u);
  EXPECT_EQ(rows.count("\\ODD"), 1u);
  EXPECT_EQ(rows.count("\\DATA"), 0u); // the folders of the source are gone
}

TEST_F(ImgTools, RefusesWhatCannotBeLookedUp)
{
  struct Case
  {
    const char* what;
    std::string path;
  };
  const Case cases[] = {
      {"names equal but for case", "README.TXT"},
      {"a name of 80 characters", std::string(40, 'a') + "/" + std::string(39, 'b')},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    const Temp dir;
    Write(dir.path() / "in" / "readme.txt", Bytes{1});
    Write(dir.path() / "in" / c.path, Bytes{2});
    const fs::path image = dir.path() / "x.img";
    std::string output;
    EXPECT_NE(Shell(std::string(MKIMG) + " '" + (dir.path() / "in").string() + "' '" +
                        image.string() + "'",
                    &output),
              0);
    EXPECT_NE(output.find("mkimg: "), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(image));
  }
}

TEST_F(ImgTools, DumpimgRefusesADamagedImage)
{
  const fs::path image = m_dir.path() / "bad.img";
  std::string output;
  ASSERT_EQ(Shell(std::string(MKIMG) + " '" + (m_dir.path() / "in").string() + "' '" +
                      image.string() + "'",
                  &output),
            0);
  Bytes bytes = Read(image);
  const uint32_t loop = DI_HEADER_START + 2 * sizeof(DiImageEntry) + 8; // a folder's parent
  const uint32_t self = 2 * sizeof(DiImageEntry);
  std::memcpy(bytes.data() + loop, &self, 4);
  Write(image, bytes);
  EXPECT_EQ(Shell(std::string(DUMPIMG) + " '" + image.string() + "'", &output), 1 << 8) << output;
  EXPECT_NE(output.find("not a readable disk image"), std::string::npos) << output;
}
} // namespace
