#include "battle/ranking_reporter.h"

#include <string>

#include "engine/debug_log.h"

namespace vanguard {
namespace {

RankingReporter* registered = nullptr;

}  // namespace

void RankingReporter::Register(RankingReporter* reporter) {
  registered = reporter;
}

RankingReporter* RankingReporter::Registered() {
  return registered;
}

void RankingReporter::Report(int32_t score) {
  if (registered == nullptr) {
    Debug::Log("Ranking: no backend client, score " + std::to_string(score) + " not sent");
    return;
  }
  registered->UpdateTotalRank(score, {});
}

}  // namespace vanguard
