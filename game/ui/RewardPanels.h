// The reward screens: choosing boxes with three keys, a tap-to-open box with a draining progress
// bar, and the component that asks for an interstitial whenever its entity becomes active.
// Stamina and rewarded advertisements appear here only as log lines.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Entity.h"
#include "platform/ui/Canvas.h"

namespace eng {
class TypeRegistry;
}

namespace game {

class ChooseBoxFormSrc : public eng::Component {
 public:
  std::vector<eng::Ref<eng::Entity>> Boxes;  // box k is element k - 1; its child 2 is its closed look
  eng::Ref<eng::Entity> KeyRoot;
  eng::Ref<eng::Entity> key1, key2, key3;
  eng::Ref<eng::Entity> btnClose;
  eng::Ref<eng::Entity> btnGetKey;

  void OnClickBox(int id);
  void OnClickGetKey();

  static void Register(eng::TypeRegistry& types);

 protected:
  void OnCreated() override;
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  void OnFrame() override;
  void Reset();
  void ShowClose();
  void VideoGetPower();
  void VideoGetKey();
  // The closed look (child 2) of box `id`, or nullptr when there is no such box or child.
  eng::Entity* BoxCover(int id) const;

  int keyCount = 3;
  int index = 0;
};

class OpenBoxFormSrc : public eng::Component {
 public:
  eng::Ref<eng::Entity> btnOpen;
  eng::Ref<eng::Image> bar2;
  eng::Ref<eng::Entity> boxImg;

  void OnClickOpenBox();
  void OnUpOpenBox();

  static void Register(eng::TypeRegistry& types);

 protected:
  void OnCreated() override;
  void OnEnabled() override;

 private:
  void OnFrame() override;
  void Reset();

  bool isUp = false;
};

class ShowAdSrc : public eng::Component {
 public:
  static void Register(eng::TypeRegistry& types);

 protected:
  void OnEnabled() override;
};

}  // namespace game
