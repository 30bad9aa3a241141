// Writes to a save until it is killed, acknowledging each write on standard output only
// after the store's Set has returned. The store tests kill it at random moments and then
// look for every acknowledged value.
//
//   prefs_writer FILE loop FIRST   key "k<i>" = i and "last" = "<i>" for i = FIRST, FIRST+1, ...
//   prefs_writer FILE fill LIMIT   with files capped at LIMIT bytes, rewrites "big" with ever
//                                  new 4 KiB texts until a write fails, then reports whether
//                                  the store still answers the last value that was written
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/save_error.h"
#include "engine/sqlite_preferences_store.h"

namespace {

int Loop(vanguard::SqlitePreferencesStore& store, long long first) {
  for (long long i = first; i < first + 1'000'000; ++i) {
    store.SetInt("k" + std::to_string(i), static_cast<int32_t>(i));
    store.SetString("last", std::to_string(i));
    std::printf("ack %lld\n", i);
    std::fflush(stdout);
  }
  return 0;
}

int Fill(vanguard::SqlitePreferencesStore& store, long long limit) {
  // Past the limit a write fails with EFBIG instead of the signal ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit cap{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
  if (setrlimit(RLIMIT_FSIZE, &cap) != 0) return 4;
  std::string written;
  for (int i = 0; i < 100'000; ++i) {
    const std::string value =
        std::string(4096, static_cast<char>('a' + i % 26)) + std::to_string(i);
    try {
      store.SetString("big", value);
    } catch (const vanguard::SaveError& error) {
      std::fprintf(stderr, "%s\n", error.what());
      std::printf("failed %d %s\n", i, store.GetString("big") == written ? "kept" : "changed");
      return 0;
    }
    written = value;
    std::printf("ack %d\n", i);
    std::fflush(stdout);
  }
  return 3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s FILE loop FIRST | FILE fill LIMIT\n", argv[0]);
    return 2;
  }
  try {
    vanguard::SqlitePreferencesStore store(argv[1]);
    const std::string mode = argv[2];
    const long long number = std::atoll(argv[3]);
    if (mode == "loop") return Loop(store, number);
    if (mode == "fill") return Fill(store, number);
    std::fprintf(stderr, "unknown mode %s\n", argv[2]);
    return 2;
  } catch (const vanguard::SaveError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
