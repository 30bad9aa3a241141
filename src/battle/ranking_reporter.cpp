/*
 * Keeps one reporter pointer for the whole program, which Register replaces and nothing here
 * deletes; Report goes through it, or logs the score when it is null.
 */
#include "battle/ranking_reporter.h"

#include <string>

#include "engine/debug_log.h"

namespace vanguard {
namespace {

RankingReporter* registeredReporter = nullptr;

}  // namespace

void RankingReporter::Register(RankingReporter* reporter) {
  registeredReporter = reporter;
}

RankingReporter* RankingReporter::Registered() {
  return registeredReporter;
}

void RankingReporter::Report(int32_t score) {
  if (registeredReporter == nullptr) {
    Debug::Log("Ranking: no backend client, score " + std::to_string(score) + " not sent");
    return;
  }
  registeredReporter->UpdateTotalRank(score, {});
}

}  // namespace vanguard
