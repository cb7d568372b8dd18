// fileio_test.cpp -- the main processor's file I/O on the disc ("cdrom0:") and the host root.
#include "console/ee/fileio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "console/base/settings.h"
#include "console/hw/disc.h"
#include "console/hw/hostfs.h"
#include "tests/disc/disc_fixture.h"

using namespace console::ee;
using namespace disc_test;

namespace
{
class FileIoTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    FioReset();
    WriteSample(m_dir.path() / "disc");
    fs::create_directories(m_dir.path() / "root");
    console::SetSetting("CONSOLE_HOST_ROOT", (m_dir.path() / "root").string());
    std::string error;
    m_disc = console::hw::Disc::Open((m_dir.path() / "disc").string(), &error);
    ASSERT_TRUE(m_disc) << error;
    console::hw::SetCurrentDisc(m_disc);
  }
  void TearDown() override
  {
    FioReset();
    console::hw::SetCurrentDisc(nullptr);
    console::SetSetting("CONSOLE_HOST_ROOT", ".");
  }

  static std::string ReadAll(int fd)
  {
    std::string out;
    char buf[777];
    for (int n; (n = FioRead(fd, buf, sizeof buf)) > 0;)
      out.append(buf, size_t(n));
    return out;
  }

  TempDir m_dir;
  std::shared_ptr<console::hw::Disc> m_disc;
};

TEST_F(FileIoTest, DiscFilesOpenInTheirUsualForms)
{
  for (const char* path :
       {"cdrom0:\\SYSTEM.CNF;1", "cdrom0:SYSTEM.CNF", "cdrom0:\\system.cnf", "cdrom:/System.Cnf;1"})
  {
    SCOPED_TRACE(path);
    const int fd = FioOpen(path, FIO_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ReadAll(fd), "BOOT2 = cdrom0:\\PROBE1.ELF;1\nVER = 1.00\n");
    EXPECT_EQ(FioClose(fd), 0);
  }
}

TEST_F(FileIoTest, DiscReadsAndSeeksGiveTheFileBytes)
{
  const std::vector<uint8_t> want = SampleFiles()[3].data;
  const int fd = FioOpen("cdrom0:\\DATA\\BIG.BIN;1", FIO_RDONLY);
  ASSERT_GE(fd, 0);
  // Odd-sized reads that start and end inside sectors, then one large read.
  std::vector<uint8_t> got(want.size());
  size_t done = 0;
  for (int size : {1, 2047, 2049, 100000})
  {
    ASSERT_EQ(FioRead(fd, got.data() + done, size), size);
    done += size_t(size);
  }
  ASSERT_EQ(FioRead(fd, got.data() + done, int(want.size())), int(want.size() - done));
  EXPECT_EQ(got, want);
  EXPECT_EQ(FioRead(fd, got.data(), 10), 0) << "at the end";

  EXPECT_EQ(FioLseek(fd, 0, FIO_SEEK_END), int(want.size()));
  EXPECT_EQ(FioLseek(fd, -5, FIO_SEEK_END), int(want.size()) - 5);
  uint8_t tail[16];
  ASSERT_EQ(FioRead(fd, tail, sizeof tail), 5);
  EXPECT_EQ(std::memcmp(tail, want.data() + want.size() - 5, 5), 0);
  EXPECT_EQ(FioLseek(fd, 4096 + 3, FIO_SEEK_SET), 4099);
  EXPECT_EQ(FioLseek(fd, -3, FIO_SEEK_CUR), 4096);
  ASSERT_EQ(FioRead(fd, tail, 4), 4);
  EXPECT_EQ(std::memcmp(tail, want.data() + 4096, 4), 0);
  EXPECT_EQ(FioLseek(fd, -1, FIO_SEEK_SET), FIO_EINVAL);
  EXPECT_EQ(FioLseek(fd, 0, 7), FIO_EINVAL);
  EXPECT_EQ(FioLseek(fd, 0, FIO_SEEK_CUR), 4100) << "a refused seek keeps the position";
  EXPECT_EQ(FioLseek(fd, int(want.size()) + 10, FIO_SEEK_SET), int(want.size()) + 10);
  EXPECT_EQ(FioRead(fd, tail, 4), 0);
  EXPECT_EQ(FioClose(fd), 0);
}

TEST_F(FileIoTest, DiscRefusals)
{
  EXPECT_EQ(FioOpen("cdrom0:\\NOPE.BIN;1", FIO_RDONLY), FIO_ENOENT);
  for (int flags : {FIO_WRONLY, FIO_RDWR, FIO_RDONLY | FIO_CREAT, FIO_RDONLY | FIO_TRUNC,
                    FIO_RDONLY | FIO_APPEND})
    EXPECT_EQ(FioOpen("cdrom0:\\SYSTEM.CNF;1", flags), FIO_EROFS) << flags;
  const int fd = FioOpen("cdrom0:\\SYSTEM.CNF;1", FIO_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(FioWrite(fd, "x", 1), FIO_EBADF);

  // A failing sector read surfaces as an I/O error; the retry reads the data.
  m_disc->InjectReadError(console::hw::DISC_ERROR_READ, 1);
  char buf[8];
  EXPECT_EQ(FioRead(fd, buf, 5), FIO_EIO);
  EXPECT_EQ(FioRead(fd, buf, 5), 5);
  EXPECT_EQ(std::string(buf, 5), "BOOT2");

  m_disc->SetNoDisc(true);
  EXPECT_EQ(FioOpen("cdrom0:\\SYSTEM.CNF;1", FIO_RDONLY), FIO_ENOMEDIUM);
  m_disc->SetNoDisc(false);
  console::hw::SetCurrentDisc(nullptr);
  EXPECT_EQ(FioOpen("cdrom0:\\SYSTEM.CNF;1", FIO_RDONLY), FIO_ENOMEDIUM);
  EXPECT_EQ(FioRead(fd, buf, 3), 3) << "an open file keeps its disc";
}

TEST_F(FileIoTest, HostFilesWriteReadAppendTruncate)
{
  int fd = FioOpen("host0:out.txt", FIO_WRONLY | FIO_CREAT | FIO_TRUNC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(FioWrite(fd, "hello", 5), 5);
  EXPECT_EQ(FioRead(fd, nullptr, 0), FIO_EBADF) << "opened write-only";
  EXPECT_EQ(FioClose(fd), 0);
  EXPECT_EQ(ReadFile(m_dir.path() / "root" / "out.txt").size(), 5u);

  fd = FioOpen("host:out.txt", FIO_WRONLY | FIO_APPEND);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(FioLseek(fd, 0, FIO_SEEK_SET), 0);
  EXPECT_EQ(FioWrite(fd, " world", 6), 6) << "appends whatever the position";
  FioClose(fd);

  fd = FioOpen("host0:OUT.TXT", FIO_RDONLY);
  EXPECT_EQ(fd, FIO_ENOENT) << "host names keep their case";
  fd = FioOpen("host0:out.txt", FIO_RDWR);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(ReadAll(fd), "hello world");
  EXPECT_EQ(FioLseek(fd, 0, FIO_SEEK_END), 11);
  EXPECT_EQ(FioLseek(fd, 6, FIO_SEEK_SET), 6);
  EXPECT_EQ(FioWrite(fd, "W", 1), 1);
  EXPECT_EQ(FioLseek(fd, 0, FIO_SEEK_SET), 0);
  EXPECT_EQ(ReadAll(fd), "hello World");
  FioClose(fd);

  fd = FioOpen("host0:out.txt", FIO_WRONLY | FIO_TRUNC);
  ASSERT_GE(fd, 0);
  FioClose(fd);
  EXPECT_TRUE(ReadFile(m_dir.path() / "root" / "out.txt").empty());

  fs::create_directories(m_dir.path() / "root" / "sub");
  fd = FioOpen("host0:sub\\in.bin", FIO_WRONLY | FIO_CREAT);
  EXPECT_GT(fd, 0) << "descriptors are never 0";
  FioClose(fd);
  EXPECT_TRUE(fs::exists(m_dir.path() / "root" / "sub" / "in.bin"));
  EXPECT_EQ(FioOpen("host0:missing/x.bin", FIO_WRONLY | FIO_CREAT), FIO_ENOENT);
  EXPECT_EQ(FioOpen("host0:sub", FIO_RDONLY), FIO_EISDIR);
  EXPECT_EQ(FioOpen("host0:nothing.bin", FIO_RDONLY), FIO_ENOENT);
}

TEST_F(FileIoTest, PathsThatLeaveTheHostRootAreRefused)
{
  const fs::path root = m_dir.path() / "root";
  WriteFile(m_dir.path() / "secret.txt", std::string("secret"));
  fs::create_directories(root / "inner");
  WriteFile(root / "inner" / "ok.txt", std::string("ok"));
  fs::create_directory_symlink(m_dir.path(), root / "out_link");
  fs::create_symlink(m_dir.path() / "created_outside.txt", root / "dangling");
  fs::create_symlink(root / "inner" / "ok.txt", root / "in_link");

  for (const char* path :
       {"host0:../secret.txt", "host0:inner/../../secret.txt", "host0:..\\secret.txt",
        "host0:/etc/passwd", "host:\\etc\\passwd", "host0:out_link/secret.txt", "host0:out_link"})
  {
    SCOPED_TRACE(path);
    EXPECT_EQ(FioOpen(path, FIO_RDONLY), FIO_EACCES);
  }
  EXPECT_EQ(FioOpen("host0:dangling", FIO_WRONLY | FIO_CREAT), FIO_EACCES);
  EXPECT_FALSE(fs::exists(m_dir.path() / "created_outside.txt"));
  EXPECT_EQ(FioOpen("host0:out_link/new.txt", FIO_WRONLY | FIO_CREAT), FIO_EACCES);
  EXPECT_FALSE(fs::exists(m_dir.path() / "new.txt"));

  // Inside the root, climbing and links are fine.
  for (const char* path : {"host0:inner/../inner/ok.txt", "host0:in_link", "host0:./inner/ok.txt"})
  {
    SCOPED_TRACE(path);
    const int fd = FioOpen(path, FIO_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ReadAll(fd), "ok");
    FioClose(fd);
  }

  std::string host, error;
  EXPECT_FALSE(console::hw::DevicePathToHostFile("host0:../secret.txt", &host, &error));
  EXPECT_NE(error.find("host root"), std::string::npos) << error;
  EXPECT_TRUE(console::hw::DevicePathToHostFile("host0:inner/ok.txt", &host, &error)) << error;
  EXPECT_EQ(fs::path(host), fs::canonical(root / "inner" / "ok.txt"));
  EXPECT_TRUE(console::hw::DevicePathToHostFile("cdrom0:\\PROBE1.ELF;1", &host, &error)) << error;
  EXPECT_EQ(ReadFile(host), SampleFiles()[1].data);
  EXPECT_FALSE(console::hw::DevicePathToHostFile("cdrom0:\\NONE.ELF;1", &host, &error));
  EXPECT_FALSE(console::hw::DevicePathToHostFile("mc0:x", &host, &error));
}

TEST_F(FileIoTest, DescriptorTableAndArguments)
{
  std::vector<int> fds;
  for (int i = 0; i < FIO_MAX_FILES; ++i)
  {
    fds.push_back(FioOpen("cdrom0:\\SYSTEM.CNF;1", FIO_RDONLY));
    ASSERT_GE(fds.back(), 0);
  }
  EXPECT_EQ(FioOpen("cdrom0:\\SYSTEM.CNF;1", FIO_RDONLY), FIO_EMFILE);
  EXPECT_EQ(FioClose(fds[5]), 0);
  EXPECT_EQ(FioClose(fds[5]), FIO_EBADF);
  EXPECT_EQ(FioOpen("cdrom0:\\SYSTEM.CNF;1", FIO_RDONLY), fds[5]) << "the freed slot is reused";

  char buf[4];
  for (int bad : {-1, 0, 1000})
  {
    EXPECT_EQ(FioRead(bad, buf, 1), FIO_EBADF);
    EXPECT_EQ(FioWrite(bad, buf, 1), FIO_EBADF);
    EXPECT_EQ(FioLseek(bad, 0, FIO_SEEK_SET), FIO_EBADF);
    EXPECT_EQ(FioClose(bad), FIO_EBADF);
  }
  EXPECT_EQ(FioRead(fds[0], buf, -1), FIO_EINVAL);
  EXPECT_EQ(FioOpen("cdrom0:\\SYSTEM.CNF;1", 0), FIO_EINVAL);
  EXPECT_EQ(FioOpen("cdrom0:\\SYSTEM.CNF;1", FIO_RDONLY | 0x8000), FIO_EINVAL);
  EXPECT_EQ(FioOpen(nullptr, FIO_RDONLY), FIO_EINVAL);
  EXPECT_EQ(FioOpen("mc0:/SAVE/x", FIO_RDONLY), FIO_ENODEV);
  EXPECT_EQ(FioOpen("SYSTEM.CNF", FIO_RDONLY), FIO_ENODEV);
  FioReset();
  EXPECT_EQ(FioClose(fds[0]), FIO_EBADF) << "reset closes everything";
}

TEST_F(FileIoTest, ThreadsShareTheTable)
{
  const std::vector<uint8_t> want = SampleFiles()[1].data;
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back(
        [&]
        {
          std::vector<uint8_t> got(want.size());
          for (int i = 0; i < 50; ++i)
          {
            const int fd = FioOpen("cdrom0:\\PROBE1.ELF;1", FIO_RDONLY);
            if (fd < 0 || FioRead(fd, got.data(), int(got.size())) != int(got.size()) ||
                got != want || FioClose(fd) != 0)
              ++bad;
          }
        });
  for (auto& th : threads)
    th.join();
  EXPECT_EQ(bad, 0);
}
} // namespace
