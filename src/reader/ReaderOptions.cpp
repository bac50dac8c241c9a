/*
 * Fills ReaderOptions from the settings file, so the struct's own initialisers are overwritten
 * here. The seven on/off fields come through readOnOff; the two counts of seconds come through
 * read.
 */
#include "reader/ReaderOptions.h"

#include "content/SettingsKeys.h"

ReaderOptions ReaderOptions::fromSettings()
{
    namespace settings = korvana::settings;
    ReaderOptions o;
    o.xianshitishi = settings::readOnOff(settings::shuye::xianshitishi);
    o.yingwentishi = settings::readOnOff(settings::shuye::yingwentishi);
    o.zhongwentishi = settings::readOnOff(settings::shuye::zhongwentishi);
    o.yidaolangdu = settings::readOnOff(settings::shuye::yidaolangdu);
    o.zhongwentishiweizhi = settings::readOnOff(settings::shuye::zhongwentishiweizhi);
    o.quanduofanfu = settings::readOnOff(settings::shuye::quanduofanfu);
    o.baochiyindiao = settings::readOnOff(settings::shuye::baochiyindiao);
    // Zero here means no limit on the plain stretch, so it is kept as read rather than replaced.
    o.zuichangmiao = settings::read(settings::shuye::zuichangmiao);
    o.quandutingdun = settings::read(settings::shuye::quandutingdun);
    return o;
}
