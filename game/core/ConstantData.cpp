// The agreement text of the consent screen: 14 lines, a publication date, an update date, the
// policy paragraphs and the publisher's name (a placeholder until the publisher supplies theirs).
#include "game/core/ConstantData.h"

namespace game {

const std::string ConstantData::AgreeString =
    "发布日期：2026年12月1日\n"
    "更新日期：2026年12月20日\n"
    "欢迎使用本游戏！我们深知个人信息对您的重要性，会尽全力保护您的个人信息安全。\n"
    "本游戏接入了广告与合规服务，用于展示广告，并提供隐私政策与客服页面。\n"
    "一、信息的收集：为向您展示广告，该服务可能收集设备型号、系统版本、设备标识符和网络状态等信息。\n"
    "二、信息的使用：上述信息仅用于广告展示与效果统计、游戏运行稳定性分析以及防止作弊。\n"
    "三、信息的共享与披露：除法律法规要求或取得您的同意外，我们不会向第三方出售或披露您的个人信息。\n"
    "四、信息的保存与保护：我们采用加密传输和访问控制等安全措施，只在实现上述目的所需的期限内保存信息。\n"
    "五、您的权利：您可以通过客服页面查询、更正或删除您的个人信息，也可以随时撤回授权。\n"
    "六、未成年人保护：如果您未满十四周岁，请在监护人的陪同下阅读本政策并使用本游戏。\n"
    "七、政策的更新：本政策如有变更，我们会在游戏内以显著方式通知您。\n"
    "如您对本政策有任何疑问，可以通过游戏内的客服页面与我们联系。\n"
    "点击“同意”即表示您已阅读并同意本隐私政策。\n"
    "发布者：〔发布者名称〕";

}  // namespace game
