// The box-choosing screen, the tap-to-open screen and the interstitial request on activation.
#include "game/ui/RewardPanels.h"

#include <string>

#include "platform/core/Engine.h"
#include "platform/data/TypeRegistry.h"
#include "platform/services/ComplianceService.h"
#include "platform/services/Log.h"

namespace game {

namespace {
// Runs the box-choosing and tap-to-open screens and requests an interstitial on activation. On the
// first, a click spends a key and uncovers a box, and the frame pass derives the key icons and the
// get-key button from keyCount, so the click code only changes the count. On the second, presses
// fill a bar and releases let it drain, with isUp carrying that state from the input handlers to
// the frame pass.
void SetActive(const eng::Ref<eng::Entity>& entity, bool active) {
  if (eng::Entity* e = entity.Get()) e->SetActiveSelf(active);
}

// Moves the local scale 20 % of the way towards `to` on each axis.
void PumpScale(const eng::Ref<eng::Entity>& entity, float to) {
  // From a scale of 1 with `to` at 1.3, the first call gives 1.06 and the second 1.108. Each call
  // covers a fifth of the remaining distance, so repeated calls approach the target without
  // passing it.
  eng::Entity* e = entity.Get();
  if (!e) return;
  eng::Vec3 s = e->GetTransform().LocalScale();
  s = {s.x + (to - s.x) * 0.2f, s.y + (to - s.y) * 0.2f, s.z + (to - s.z) * 0.2f};
  e->GetTransform().SetLocalScale(s);
}
}  // namespace

void ChooseBoxFormSrc::Reset() {
  SetActive(KeyRoot, true);
  SetActive(key1, true);
  SetActive(key2, true);
  SetActive(key3, true);
  SetActive(btnClose, false);
  SetActive(btnGetKey, false);
  keyCount = 3;
}

void ChooseBoxFormSrc::OnCreated() { Reset(); }

void ChooseBoxFormSrc::OnEnabled() {
  Reset();
  CallLater("ShowClose", 5.0f);
}

// Drops the pending call, so a screen closed within five seconds does not carry the old delay into
// its next showing.
void ChooseBoxFormSrc::OnDisabled() { CancelCall("ShowClose"); }

void ChooseBoxFormSrc::ShowClose() { SetActive(btnClose, true); }

eng::Entity* ChooseBoxFormSrc::BoxCover(int id) const {
  // The id is tested before the cast because a negative value would become a huge size_t. Zero
  // fails here too, and that is what index holds until a first box is opened.
  if (id < 1 || static_cast<size_t>(id) > Boxes.size()) return nullptr;
  eng::Entity* box = Boxes[static_cast<size_t>(id) - 1].Get();
  if (!box || box->Children().size() < 3) return nullptr;
  return box->Children()[2].get();
}

void ChooseBoxFormSrc::OnClickBox(int id) {
  eng::Log::Info("箱子点击：" + std::to_string(id));
  if (keyCount == 0) {
    eng::Log::Info("钥匙不足");
    return;
  }
  eng::Entity* cover = BoxCover(id);
  if (!cover) return;  // no such box in the scene: no key is spent
  // Remembered for VideoGetPower, which takes no id and acts on the last box opened here.
  index = id;
  eng::Log::Info(id >= 1 && id <= 3 ? "直接加体力" : "看激励并直接加体力");
  cover->SetActiveSelf(false);
  --keyCount;
}

void ChooseBoxFormSrc::OnClickGetKey() { eng::Log::Info("获取钥匙"); }

void ChooseBoxFormSrc::VideoGetKey() {
  eng::Log::Info("激励获取钥匙");
  keyCount = 3;
}

void ChooseBoxFormSrc::VideoGetPower() {
  eng::Entity* cover = BoxCover(index);
  if (!cover) return;  // no box was opened with a key yet
  eng::Log::Info("激励获得体力");
  cover->SetActiveSelf(false);
}

void ChooseBoxFormSrc::OnFrame() {
  if (keyCount < 0 || keyCount > 3) return;
  // The icons go out in the order key1, key2, key3: with keyCount at 2, key1 is hidden and the
  // other two stay.
  SetActive(key1, keyCount >= 3);
  SetActive(key2, keyCount >= 2);
  SetActive(key3, keyCount >= 1);
  SetActive(KeyRoot, keyCount >= 1);
  SetActive(btnGetKey, keyCount == 0);
}

void OpenBoxFormSrc::Reset() {
  if (eng::Image* bar = bar2.Get()) {
    bar->filled = true;
    bar->fillMethod = eng::FillMethod::Horizontal;
    bar->fillOrigin = eng::FillOrigin::Left;
    bar->SetFillAmount(0);
  }
}

void OpenBoxFormSrc::OnCreated() { Reset(); }
void OpenBoxFormSrc::OnEnabled() { Reset(); }

void OpenBoxFormSrc::OnClickOpenBox() {
  PumpScale(btnOpen, 1.3f);
  PumpScale(boxImg, 1.5f);
  eng::Image* bar = bar2.Get();
  if (bar) bar->SetFillAmount(bar->FillAmount() + 0.1f);
  isUp = false;
  // From an empty bar, seven presses with no draining between them reach about 0.7. The threshold
  // sits slightly lower, so rounding in the repeated additions does not call for an eighth.
  if (bar && bar->FillAmount() >= 0.69f) {
    eng::Log::Info("弹出激励");
    GetEntity().SetActiveSelf(false);
  }
}

void OpenBoxFormSrc::OnUpOpenBox() {
  PumpScale(btnOpen, 1.0f);
  PumpScale(boxImg, 1.0f);
  isUp = true;
}

void OpenBoxFormSrc::OnFrame() {
  if (!isUp) return;
  // Scaled by the frame time, the drain is 0.15 of the bar per second at any frame rate: a frame
  // of 0.02 s takes 0.003.
  if (eng::Image* bar = bar2.Get()) bar->SetFillAmount(bar->FillAmount() - 0.15f * GetEngine().DeltaTime());
}

void ShowAdSrc::OnEnabled() { GetEngine().Compliance().ShowInterstitial(); }

void ChooseBoxFormSrc::Register(eng::TypeRegistry& types) {
  types.AddComponentType<ChooseBoxFormSrc>("ChooseBoxFormSrc")
      .Field("Boxes", &ChooseBoxFormSrc::Boxes)
      .Field("KeyRoot", &ChooseBoxFormSrc::KeyRoot)
      .Field("key1", &ChooseBoxFormSrc::key1)
      .Field("key2", &ChooseBoxFormSrc::key2)
      .Field("key3", &ChooseBoxFormSrc::key3)
      .Field("btnClose", &ChooseBoxFormSrc::btnClose)
      .Field("btnGetKey", &ChooseBoxFormSrc::btnGetKey)
      .Operation("OnClickBox", &ChooseBoxFormSrc::OnClickBox)
      .Operation("OnClickGetKey", &ChooseBoxFormSrc::OnClickGetKey)
      .Operation("ShowClose", &ChooseBoxFormSrc::ShowClose)
      .Operation("VideoGetPower", &ChooseBoxFormSrc::VideoGetPower)
      .Operation("VideoGetKey", &ChooseBoxFormSrc::VideoGetKey);
}

void OpenBoxFormSrc::Register(eng::TypeRegistry& types) {
  types.AddComponentType<OpenBoxFormSrc>("OpenBoxFormSrc")
      .Field("btnOpen", &OpenBoxFormSrc::btnOpen)
      .Field("bar2", &OpenBoxFormSrc::bar2)
      .Field("boxImg", &OpenBoxFormSrc::boxImg)
      .Operation("OnClickOpenBox", &OpenBoxFormSrc::OnClickOpenBox)
      .Operation("OnUpOpenBox", &OpenBoxFormSrc::OnUpOpenBox);
}

void ShowAdSrc::Register(eng::TypeRegistry& types) { types.AddComponentType<ShowAdSrc>("ShowAdSrc"); }

}  // namespace game
