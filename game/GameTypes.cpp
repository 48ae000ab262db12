// The game's types, registered in one place.
#include "game/GameTypes.h"

#include "game/audio/SoundMagr.h"
#include "game/audio/SoundSystem.h"
#include "game/core/GameManager.h"
#include "game/core/InitManager.h"
#include "game/core/InputManager.h"
#include "game/core/LevelData.h"
#include "game/core/LevelManager.h"
#include "game/core/Managers.h"
#include "game/core/SceneController.h"
#include "game/core/StartUiManage.h"
#include "game/crowd/CrowdTypes.h"
#include "game/pooling/PoolingSystem.h"
#include "game/shop/ShopItem.h"
#include "game/shop/SoldierOutfit.h"
#include "game/shop/ShopManager.h"
#include "game/track/TrackTypes.h"
#include "game/ui/CoinWorldToUIConverter.h"
#include "game/ui/CrowdBadge.h"
#include "game/ui/LevelPanel.h"
#include "game/ui/MainPanel.h"
#include "game/ui/RewardPanels.h"
#include "game/ui/SettingsPanel.h"
#include "game/ui/ShopPanel.h"
#include "game/ui/UIPanelBase.h"
#include "game/util/GameAnalyticsInitialize.h"
#include "game/util/TransformProvider.h"
#include "platform/data/TypeRegistry.h"

namespace game {

// Fills the engine's type registry with the game's components and the records they hold. Most
// classes describe themselves through their own static Register, so this function mainly settles
// which ones run and in what order; the crowd and track families each come in through one free
// function. A new game component gets into the registry through a call here or inside one of these
// Register functions.
void RegisterGameTypes(eng::TypeRegistry& types) {
  types.AddComponentType<Managers>("Managers");
  GameManager::Register(types);
  InputManager::Register(types);
  LevelData::Register(types);
  LevelManager::Register(types);
  SceneController::Register(types);
  StartUiManage::Register(types);
  InitManager::Register(types);
  GameScene::Register(types);
  PoolingSystem::Register(types);
  ShopManager::Register(types);
  ShopItem::Register(types);
  SoldierOutfit::Register(types);
  TransformProvider::Register(types);
  // Brings in AudioPlayer as well, and through it the Sound record, ahead of SoundSystem's own
  // list of sounds, so neither has a line here.
  SoundSystem::Register(types);
  SoundMagr::Register(types);
  // Registered by name alone, like Managers above: no field or operation is chained on, so this
  // call gives files nothing to set on it.
  types.AddComponentType<GameAnalyticsInitialize>("GameAnalyticsInitialize");
  UIPanelBase::Register(types);
  UISceneCanvasManager::Register(types);
  LevelPanel::Register(types);
  MainPanel::Register(types);
  CrowdBadge::Register(types);
  TutorialPanel::Register(types);
  CoinWorldToUIConverter::Register(types);
  HoverAnimation::Register(types);
  RotationAnimation::Register(types);
  ChooseBoxFormSrc::Register(types);
  OpenBoxFormSrc::Register(types);
  ShowAdSrc::Register(types);
  RegisterCrowdTypes(types);
  RegisterTrackTypes(types);  // after the crowd: its encounters derive from the crowd's target types
  ShopRow::Register(types);
  ShopPanel::Register(types);
  SettingsPanel::Register(types);
}

}  // namespace game
