/*
 * Pairs costs and rewards by name in two switches, because the numbers differ from 5 on:
 * CostType::ADSkip is 5 while RewardType::ADSkip is 6.
 */
#include "definitions/convert_type.h"

namespace vanguard {

RewardType ConvertType::GetRewardType(CostType type) {
  switch (type) {
    case CostType::ResetPoint:
      return RewardType::ResetPoint;
    case CostType::Gem:
      return RewardType::Gem;
    case CostType::NCoupon:
      return RewardType::NCoupon;
    case CostType::PCoupon:
      return RewardType::PCoupon;
    case CostType::ADSkip:
      return RewardType::ADSkip;
    case CostType::PremiumTicket:
      return RewardType::PremiumTicket;
    // CostType::AD has no reward of its own and lands here, so converting it to a reward and back
    // gives Gold.
    default:
      return RewardType::Gold;
  }
}

CostType ConvertType::GetCostType(RewardType type) {
  switch (type) {
    case RewardType::ResetPoint:
      return CostType::ResetPoint;
    case RewardType::Gem:
      return CostType::Gem;
    case RewardType::NCoupon:
      return CostType::NCoupon;
    case RewardType::PCoupon:
      return CostType::PCoupon;
    case RewardType::ADSkip:
      return CostType::ADSkip;
    case RewardType::PremiumTicket:
      return CostType::PremiumTicket;
    default:
      return CostType::Gold;
  }
}

}  // namespace vanguard
