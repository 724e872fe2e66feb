#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/boundary.h"
#include "common/log.h"
#include "folica/folica.h"
#include "support/log_capture.h"

namespace {

const std::string kVersion = "FOLICA Version: 2.0.0, Platform: Linux, Architecture: x86_64";

TEST(Version, BufferSizes) {
  ASSERT_EQ(kVersion.size(), 60u);
  struct Case {
    int size;
    int expected;
  } cases[] = {{100, 0}, {61, 0}, {60, -2}, {5, -2}, {6, -2}};
  for (const auto& c : cases) {
    char buffer[128];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(folica_get_version(buffer, c.size), c.expected) << c.size;
    if (c.expected == 0) {
      EXPECT_EQ(std::string(buffer), kVersion);
    } else {
      EXPECT_EQ(buffer[0], 'x') << "buffer changed on failure, size " << c.size;
    }
  }
  EXPECT_EQ(folica_get_version(nullptr, 100), -1);
}

TEST(DataDirectory, TrailingSeparators) {
  struct Case {
    const char* in;
    std::string stored;
  } cases[] = {
      {"/data/fo///", "/data/fo"}, {"/", "/"},          {"C:\\fo\\", "C:\\fo"},
      {"/a/b/\\/", "/a/b"},         {"//", "/"},         {"", ""},
      {"  /x ", "  /x "},           {"rel/dir/", "rel/dir"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(folica_set_data_directory(c.in), 0);
    EXPECT_EQ(folica::dataDirectory(), c.stored) << c.in;
  }
}

TEST(DataDirectory, NullSelectsDefaultAndLogs) {
  folica_test::LogCapture log;
  folica_set_data_directory("/tmp/somewhere");
  EXPECT_EQ(folica_set_data_directory(nullptr), 0);
  EXPECT_EQ(folica::dataDirectory(), "");
  auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].message, "[folica_set_data_directory] /tmp/somewhere");
  EXPECT_EQ(lines[1].message, "[folica_set_data_directory] (default)");
  EXPECT_EQ(lines[1].level, FOLICA_LOG_INFO);
  EXPECT_EQ(lines[1].tag, "core");
}

TEST(Log, NothingWithoutCallbackAndOnlyLaterMessages) {
  folica_set_log_callback(nullptr, nullptr);
  // A format that would read a bogus pointer proves nothing is formatted.
  folica_log_emit(FOLICA_LOG_INFO, "core", "%s", reinterpret_cast<const char*>(0x1));
  folica_test::LogCapture log;
  EXPECT_TRUE(log.lines().empty());
  folica_log_emit(FOLICA_LOG_WARNING, "device", "[op] value %d", 7);
  auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, FOLICA_LOG_WARNING);
  EXPECT_EQ(lines[0].tag, "device");
  EXPECT_EQ(lines[0].message, "[op] value 7");
}

TEST(Log, LongMessagesAreCut) {
  folica_test::LogCapture log;
  std::string big(2000, 'a');
  big[1022] = 'b';
  big[1023] = 'c';
  folica_log_emit(FOLICA_LOG_ERROR, "core", "%s", big.c_str());
  auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].message.size(), 1023u);
  EXPECT_EQ(lines[0].message.back(), 'b');
}

TEST(Log, UserPointerReachesCallback) {
  static void* seen = nullptr;
  int marker = 0;
  folica_set_log_callback([](folica_log_level, const char*, const char*, void* user) { seen = user; },
                          &marker);
  folica_log_emit(FOLICA_LOG_DEBUG, "core", "hi");
  folica_set_log_callback(nullptr, nullptr);
  EXPECT_EQ(seen, &marker);
}

TEST(Boundary, ExceptionsBecomeFailureValueAndErrorLog) {
  folica_test::LogCapture log;
  int r = folica::guarded("folica_thing", "core", -403, []() -> int { throw std::runtime_error("boom"); });
  EXPECT_EQ(r, -403);
  void* p = folica::guarded("folica_other", "core", static_cast<void*>(nullptr),
                            []() -> void* { throw std::bad_alloc(); });
  EXPECT_EQ(p, nullptr);
  int ok = folica::guarded("folica_ok", "core", -1, []() { return 5; });
  EXPECT_EQ(ok, 5);
  folica::guardedVoid("folica_void", "ocr", [] { throw 42; });
  auto lines = log.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].level, FOLICA_LOG_ERROR);
  EXPECT_EQ(lines[0].message, "[folica_thing] exception: boom");
  EXPECT_EQ(lines[1].message, "[folica_other] out of memory");
  EXPECT_EQ(lines[2].tag, "ocr");
}

}  // namespace
