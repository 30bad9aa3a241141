// Holds the write lock of a SQLite database for a while, as another program writing to it
// would (an operator's tool, a backup taken the wrong way):
//
//   database_lock_holder FILE SECONDS
//
// Says "locked" once it holds the lock, and lets go after SECONDS.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: database_lock_holder FILE SECONDS\n");
    return 2;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
      sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "cannot lock %s: %s\n", argv[1], sqlite3_errmsg(db));
    return 1;
  }
  std::printf("locked\n");
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::duration<double>(std::stod(argv[2])));
  const int committed = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return committed == SQLITE_OK ? 0 : 1;
}
