// PlayerPrefKeys: the keys of the persistent integer preferences. "LastLevel" is the index of the
// current level, "FakeLevel" the level number shown to the player (default 1, only grows), "Coin"
// the gems owned, "SoundStatus" and "VibrationStatus" the settings (1 on, 0 off; never set reads as
// on). UserPurchase shares the "Coin" key; the rest are reserved and unused.
#pragma once

namespace game {

struct PlayerPrefKeys {
  static constexpr const char* LastLevel = "LastLevel";
  static constexpr const char* FakeLevel = "FakeLevel";
  static constexpr const char* Coin = "Coin";
  static constexpr const char* UserPurchase = "Coin";
  static constexpr const char* UserID = "UserID";
  static constexpr const char* LoginCount = "LoginCount";
  static constexpr const char* InterstitialWatchCount = "InterstitialWatchCount";
  static constexpr const char* InterstitialClickCount = "InterstitialClickCount";
  static constexpr const char* RewardedWatchCount = "RewardedWatchCount";
  static constexpr const char* RewardAmount = "RewardAmount";
  static constexpr const char* SoundStatus = "SoundStatus";
  static constexpr const char* VibrationStatus = "VibrationStatus";
};

}  // namespace game
