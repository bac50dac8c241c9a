#pragma once
// Every key of the settings file with its section and default, in one place. Windows read
// their settings through these entries, never with defaults of their own.

#include <QString>

namespace korvana::settings {

// The two texts of an on/off option: the tags of the ticked and the empty check picture.
inline const QString kOn = QStringLiteral("选中");
inline const QString kOff = QStringLiteral("没选");

struct IntKey
{
    const char *section;
    const char *key;
    int defaultValue;
};

struct OnOffKey
{
    const char *section;
    const char *key;
    bool defaultOn;
};

struct TextKey
{
    const char *section;
    const char *key;
    const char *defaultValue; // UTF-8
};

namespace shuye {
inline constexpr IntKey tishizihao{"shuye", "tishizihao", 20};          // bubble font size, points
inline constexpr OnOffKey xianshitishi{"shuye", "xianshitishi", true};    // show the bubble at all
inline constexpr OnOffKey yingwentishi{"shuye", "yingwentishi", true};    // English in the bubble
inline constexpr OnOffKey zhongwentishi{"shuye", "zhongwentishi", true};  // Chinese in the bubble
inline constexpr OnOffKey yidaolangdu{"shuye", "yidaolangdu", true};      // read on hover
inline constexpr OnOffKey zhongwentishiweizhi{"shuye", "zhongwentishiweizhi", false}; // bubble at window top
inline constexpr OnOffKey quanduofanfu{"shuye", "quanduofanfu", false};   // repeat full reading
inline constexpr OnOffKey tuichufangwen{"shuye", "tuichufangwen", true};  // open home page on exit
inline constexpr OnOffKey tuchuxianshi{"shuye", "tuchuxianshi", true};    // highlight the read item
inline constexpr OnOffKey baochiyindiao{"shuye", "baochiyindiao", false}; // speed keeps the pitch
inline constexpr IntKey zuichangmiao{"shuye", "zuichangmiao", 10};       // longest plain stretch, s
inline constexpr IntKey quandutingdun{"shuye", "quandutingdun", 1};      // full-reading pause, s
inline constexpr IntKey donghua1{"shuye", "donghua1", 0};                // page-turn effects
inline constexpr IntKey donghua2{"shuye", "donghua2", 1};
inline constexpr IntKey donghua3{"shuye", "donghua3", 0};
inline constexpr IntKey tiaoye{"shuye", "tiaoye", 2};                    // jump box content
inline constexpr IntKey yeshu{"shuye", "yeshu", 2};                      // printed page to reopen
// Web addresses the program opens: the home page at exit (when tuichufangwen is ticked)
// and a page with help for a damaged installation after a failed start. Empty by
// default: with no address set nothing is opened.
inline constexpr TextKey zhuyewangzhi{"shuye", "zhuyewangzhi", ""};
inline constexpr TextKey xiufuwangzhi{"shuye", "xiufuwangzhi", ""};
} // namespace shuye

namespace danci {
inline constexpr OnOffKey lijuyingwen{"danci", "lijuyingwen", true};
inline constexpr OnOffKey lijuzhongwen{"danci", "lijuzhongwen", true};
inline constexpr OnOffKey dancizhongwen{"danci", "dancizhongwen", true};
inline constexpr OnOffKey chucuochongdu{"danci", "chucuochongdu", true};
inline constexpr OnOffKey daziyinxiao{"danci", "daziyinxiao", true};
inline constexpr OnOffKey shunxu0{"danci", "shunxu0", true}; // on: textbook order; off: random
inline constexpr OnOffKey shunxu1{"danci", "shunxu1", false}; // written beside shunxu0, never read
} // namespace danci

namespace paixu {
inline constexpr OnOffKey queren{"paixu", "queren", true};
inline constexpr OnOffKey zhongwen{"paixu", "zhongwen", true};
inline constexpr OnOffKey huluedaxie{"paixu", "huluedaxie", true};
inline constexpr OnOffKey langduyingwen{"paixu", "langduyingwen", true};
} // namespace paixu

namespace fanyi {
// Where the translation lookup sends its requests: scheme, host and port, the path is fixed.
// The default names a host that does not exist, so a lookup fails quietly until it is set.
inline constexpr TextKey fuwuqi{"fanyi", "fuwuqi", "http://fanyi.korvana.example"};
} // namespace fanyi

namespace meiriyitie {
inline constexpr IntKey dangqian{"meiriyitie", "dangqian", 0};
inline constexpr OnOffKey zuixiaohua{"meiriyitie", "zuixiaohua", false};
} // namespace meiriyitie

// An integer setting, or its default.
int read(const IntKey &key);
void write(const IntKey &key, int value);

QString read(const TextKey &key);

// The stored text of an on/off option, or the default's text.
QString readText(const OnOffKey &key);
// How windows load an option at start: "没选" is off and any other text is on; a missing
// key (or an empty value) is the default.
bool readOnOff(const OnOffKey &key);
// How the reader checks an option at the moment of use: only "选中" is on; a missing key
// reads as the default's text.
bool readStrictlyOn(const OnOffKey &key);
void writeOnOff(const OnOffKey &key, bool on);

} // namespace korvana::settings
