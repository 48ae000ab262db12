// StartUiManage: the consent screen. It shows the agreement text; after the player agrees, the
// splash image shows for 3 seconds and the boot scene replaces the consent scene. Refusing leaves
// the form on screen. Nothing is stored: the consent screen comes up at every start.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Entity.h"
#include "platform/ui/Canvas.h"

namespace eng {
class TypeRegistry;
}

namespace game {

class StartUiManage : public eng::Component {
 public:
  eng::Ref<eng::Entity> AgreeForm;
  eng::Ref<eng::Entity> SplashForm;
  eng::Ref<eng::Label> AgreeContent;

  void OnClickAgree();
  void OnClickRefuse();

  static void Register(eng::TypeRegistry& types);

 protected:
  void OnStarted() override;

 private:
  void EnterGame();
};

}  // namespace game
