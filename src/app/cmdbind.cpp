// The command handlers of the layers above the script language, bound to the records of
// the command table by index; each binding names its command, and a name that differs
// from the record's stops the start (the table and this list were changed apart).
#include "app/cmdbind.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "app/appinfo.h"
#include "app/inputcmd.h"
#include "app/syscmd.h"
#include "calendar/event.h"
#include "calendar/freedb.h"
#include "calendar/slgprm.h"
#include "effects/axismap.h"
#include "effects/chipcmd.h"
#include "effects/colfilter.h"
#include "effects/efftable.h"
#include "effects/linetable.h"
#include "effects/mesh.h"
#include "effects/palette.h"
#include "effects/raster.h"
#include "graphics/cellcmd.h"
#include "graphics/dispcmd.h"
#include "graphics/surfcmd.h"
#include "save/choice.h"
#include "save/global.h"
#include "save/history.h"
#include "save/pagetable.h"
#include "save/registry.h"
#include "save/ring.h"
#include "save/savename.h"
#include "save/skip.h"
#include "save/slotsave.h"
#include "save/stateimage.h"
#include "script/cmdtable.h"
#include "sound/movie.h"
#include "sound/sndcmd.h"
#include "sound/voice.h"
#include "text/backlog.h"
#include "text/excmd.h"
#include "text/facetags.h"
#include "text/menu.h"
#include "text/menuctrl.h"
#include "text/msgblock.h"
#include "text/msgcmd.h"
#include "text/msgwin.h"
#include "text/mwbt.h"
#include "text/pagewait.h"
#include "text/render.h"
#include "text/styletags.h"
#include "text/textfield.h"
#include "vm/blocks.h"
#include "vm/celltask.h"
#include "vm/flow.h"
#include "vm/regs.h"

namespace {
// One row ties a command record to the function that runs it. The index alone selects the record;
// the name is there to be checked against it, not to search by. Rows may therefore stand in any
// order, and gaps are allowed: there is no row for 119 or 122, so those records keep whatever
// handler they had. To add a command, give it a row with the index and the name its record has in
// the table; to move a record, change the index in its row as well.
struct Binding {
    // Position of the record in CmdTable. It is used as a subscript before the names are compared,
    // so it must lie inside the table. Each index should appear in one row: if two rows had the
    // same index and the same name, both would pass the check and the later one's handler would
    // stay.
    int32_t index;
    // The name exactly as the record spells it, with the same case and punctuation. For the text
    // tags that includes the leading backslash and, where there is one, the opening parenthesis:
    // the row for 52 holds the eight characters of \Shadow( once the doubled backslash of the
    // source is read as one. Tags that begin alike, such as \e, \eh and \ea, are separate records,
    // and the whole name is compared, not a prefix.
    const char* name;
    // The function stored in the record. Several rows may share one: TBLfreeCommand serves the
    // four table-freeing commands 207, 213, 217 and 222, TagDropped serves tags 64, 65, 68 and 69,
    // and CMake serves both CMake and CMakeZ. The function's own name need not match the
    // command's, and the check does not look at it, so a wrong function beside a right name goes
    // unnoticed here.
    CmdHandler handler;
};

// clang-format off
const Binding kBindings[] = {
    {0, "MsgOut", MsgOut},
    {1, "{", MsgBlockOpen},
    {2, "}", MsgBlockClose},
    {52, "\\Shadow(", TagShadow},
    {53, "\\ShadowR(", TagShadowR},
    {54, "\\FontCol(", TagFontCol},
    {55, "\\R(", TagRuby},
    {56, "\\RA(", TagEmphasis},
    {57, "\\FaceInit(", TagFaceInit},
    {58, "\\FaceConv(", TagFaceConv},
    {59, "\\Face(", TagFace},
    {60, "\\Name(", TagName},
    {61, "\\NameR(", TagNameRuby},
    {62, "\\NameGet(", TagNameGet},
    {63, "\\Voice(", TagVoice},
    {64, "\\Efc(", TagDropped},
    {65, "\\EfcR(", TagDropped},
    {66, "\\Col(", TagCol},
    {67, "\\ColF(", TagColF},
    {68, "\\DifTbl(", TagDropped},
    {69, "\\DifCur(", TagDropped},
    {70, "\\FaceMode(", TagFaceMode},
    {71, "\\PageKind(", TagPageKind},
    {72, "\\WaitPos(", TagWaitPos},
    {73, "\\msr", TagStyleR},
    {74, "\\ms", TagStyle},
    {75, "\\mdr", TagDefStyleR},
    {76, "\\md", TagDefStyle},
    {77, "\\mr", TagFontR},
    {78, "\\m", TagFont},
    {79, "\\$", TagPrint},
    {80, "\\xp", TagOrigin},
    {81, "\\xi", TagLineStart},
    {82, "\\x", TagIndent},
    {83, "\\n", TagNewLine},
    {84, "\\p", TagPageWait},
    {85, "\\eh", TagClear},
    {86, "\\e", TagClear},
    {87, "\\ea", TagClearAll},
    {88, "\\w", TagNoWait},
    {89, "\\r", TagWait},
    {90, "\\vw", TagMoveWindow},
    {91, "\\va", TagPenFace},
    {92, "\\v", TagPen},
    {93, "\\tk", TagTimedWaitKey},
    {94, "\\t", TagTimedWait},
    {98, "Connect", Connect},
    {99, "Jump", Jump},
    {100, "ExtJump", ExtJump},
    {101, "ForceJump", ForceJump},
    {102, "Call", Call},
    {103, "ExtCall", ExtCall},
    {104, "Return", Return},
    {105, "ClrRet", ClrRet},
    {106, "GetLabel", GetLabel},
    {107, "GetExtLabel", GetExtLabel},
    {108, "CallSub", CallSub},
    {109, "ExtCallSub", ExtCallSub},
    {110, "CallPop", CallPop},
    {111, "CallPush", CallPush},
    {112, "ReserveJump", ReserveJump},
    {113, "Wait", Wait},
    {114, "WaitR", WaitR},
    {115, "If", If},
    {116, "On", On},
    {117, "If2", If2},
    {118, "Else", Else},
    {120, "Switch", Switch},
    {121, "Case", Case},
    {123, "Continue", Continue},
    {124, "Break", Break},
    {125, "Loop", Loop},
    {126, "SkipReset", SkipReset},
    {127, "FileExist", FileExist},
    {128, "SInit", SInit},
    {129, "SChk", SChk},
    {130, "SMake", SMake},
    {131, "LoadPic", LoadPic},
    {132, "SSize", SSize},
    {133, "LoadPicAdd", LoadPicAdd},
    {134, "LoadPicAddA", LoadPicAddA},
    {135, "SMode", SMode},
    {136, "SErase", SErase},
    {137, "SFillR", SFillR},
    {138, "SCopy", SCopy},
    {139, "SCopyR", SCopyR},
    {140, "SPrintf", SPrintf},
    {141, "CellTSet", CellTSet},
    {142, "CellTReset", CellTReset},
    {143, "CellI", CellI},
    {150, "CInit", CInit},
    {151, "CChk", CChk},
    {152, "CAChk", CAChk},
    {153, "CAnime", CAnime},
    {154, "CExtAnime", CExtAnime},
    {155, "CAStop", CAStop},
    {156, "CMake", CMake},
    {157, "CMakeZ", CMake},
    {158, "ChangeZ", ChangeZ},
    {159, "CUpdate", CUpdate},
    {160, "CShow", CShow},
    {161, "CShowGroup", CShowGroup},
    {162, "CDrawMode", CDrawMode},
    {164, "CPos", CPos},
    {165, "CPosZ", CPosZ},
    {166, "CPosM", CPosM},
    {167, "CDrawSurf", CDrawSurf},
    {168, "CGroup", CGroup},
    {169, "CSurf", CSurf},
    {170, "CSrc", CSrc},
    {171, "CReduct", CReduct},
    {172, "CTone", CTone},
    {173, "CMove", CMove},
    {174, "CAlpha", CAlpha},
    {175, "CCKey", CCKey},
    {176, "CRedraw", CRedraw},
    {177, "CErase", CErase},
    {178, "CReductXY", CReductXY},
    {181, "CSrcA", CSrcA},
    {182, "CToneC", CToneC},
    {183, "CAlphaM", CAlphaM},
    {184, "CSrcC", CSrcC},
    {185, "CSrcAC", CSrcAC},
    {186, "CClip", CClip},
    {187, "CExtDraw", CExtDraw},
    {188, "CExtPrm", CExtPrm},
    {189, "COvl", COvl},
    {190, "CCell", CCell},
    {191, "CCellA", CCellA},
    {192, "CCopy", CCopy},
    {193, "CCopyReg", CCopyReg},
    {194, "CWrk", CWrk},
    {195, "CLWrk", CLWrk},
    {196, "CAdjMsg", CAdjMsg},
    {197, "Write", Write},
    {198, "DispOff", DispOff},
    {199, "ScreenPos", ScreenPos},
    {200, "ScreenClip", ScreenClip},
    {201, "MChkChr", MChkChr},
    {202, "RedrawWait", RedrawWait},
    {203, "AxisMapCtrl", AxisMapCtrl},
    {204, "PrmMapCtrl", PrmMapCtrl},
    {205, "PalAlloc", PalAlloc},
    {206, "PalLoad", PalLoad},
    {207, "PalFree", TBLfreeCommand},
    {208, "PalGet", PalGet},
    {209, "PalSet", PalSet},
    {210, "PalSetGroup", PalSetGroup},
    {211, "LTblAlloc", LTblAlloc},
    {212, "LTblLoad", LTblLoad},
    {213, "LTblFree", TBLfreeCommand},
    {214, "LTblSet", LTblSet},
    {215, "LTblSet2", LTblSet2},
    {216, "PDiv16Alloc", PDiv16Alloc},
    {217, "PDiv16Free", TBLfreeCommand},
    {218, "PDiv16Get", PDiv16Get},
    {219, "PDiv16Set", PDiv16Set},
    {220, "PDiv16Auto", PDiv16Auto},
    {221, "RstExAlloc", RstExAlloc},
    {222, "RstExFree", TBLfreeCommand},
    {223, "RstExGet", RstExGet},
    {224, "RstExSet", RstExSet},
    {225, "RstExAuto", RstExAuto},
    {242, "OvlCtrl", OvlCtrl},
    {243, "RedrawAll", RedrawAll},
    {244, "ForceNoDraw", ForceNoDraw},
    {245, "PartsBuilt", PartsBuilt},
    {246, "KeyJump", KeyJump},
    {247, "KeyStsGet", KeyStsGet},
    {248, "KeyStsSet", KeyStsSet},
    {249, "KeyMouse", KeyMouse},
    {250, "KeyReset", KeyReset},
    {251, "Mouse", Mouse},
    {252, "MPos", MPos},
    {253, "MClip", MClip},
    {254, "MouseReset", MouseReset},
    {256, "TSet", TSet},
    {257, "MsgKeySet", MsgKeySet},
    {258, "MsgKeySts", MsgKeySts},
    {259, "MsgCSet", MsgCSet},
    {260, "MsgCReset", MsgCReset},
    {261, "MsgHideGet", MsgHideGet},
    {262, "MsgHideSet", MsgHideSet},
    {263, "MsgHideUpd", MsgHideUpd},
    {264, "MsgHideReset", MsgHideReset},
    {265, "CurHideGet", CurHideGet},
    {266, "CurHideSet", CurHideSet},
    {267, "MsgSmooth", MsgSmooth},
    {268, "MsgRect", MsgRect},
    {269, "MsgFace", MsgFace},
    {270, "MsgVoice", MsgVoice},
    {272, "SndInit", SndInit},
    {273, "Config", Config},
    {274, "PcmPlay", PcmPlay},
    {275, "PcmLoad", PcmLoad},
    {276, "PcmLPlay", PcmLPlay},
    {277, "PcmStop", PcmStop},
    {278, "PcmVol", PcmVol},
    {279, "PcmGetPos", PcmGetPos},
    {280, "MLoad", MLoad},
    {281, "MLPlay", MLPlay},
    {282, "MPlay", MPlay},
    {283, "MStop", MStop},
    {284, "MVol", MVol},
    {285, "MGetPos", MGetPos},
    {286, "SeMVol", SeMVol},
    {287, "VoiceMVol", VoiceMVol},
    {288, "BgmMVol", BgmMVol},
    {289, "MovieS", MovieS},
    {290, "VoiceInit", VoiceInit},
    {291, "VoiceChrSet", VoiceChrSet},
    {292, "VoiceChrGet", VoiceChrGet},
    {293, "SysVoice", SysVoice},
    {296, "GameEnd", GameEnd},
    {297, "MsgBox", MsgBox},
    {298, "WinMenu", WinMenu},
    {299, "CfgCtrl", CfgCtrl},
    {300, "ExCmdCtrl", ExCmdCtrl},
    {302, "RegSetStr", RegSetStr},
    {303, "RegSetNum", RegSetNum},
    {304, "RegLoad", RegLoad},
    {305, "RegPrintf", RegPrintf},
    {306, "RegCopy", RegCopy},
    {307, "RegFill", RegFill},
    {308, "RegStrLen", RegStrLen},
    {309, "RegCalc", RegCalc},
    {310, "IFNameSet", IFNameSet},
    {311, "IFileChk", IFileChk},
    {312, "ISaveGbl", ISaveGbl},
    {313, "IGblFlgGet", IGblFlgGet},
    {314, "IGblFlgSet", IGblFlgSet},
    {315, "IGblFlgMsk", IGblFlgMsk},
    {316, "IGblValGet", IGblValGet},
    {317, "IGblValSet", IGblValSet},
    {318, "ILoadGbl", ILoadGbl},
    {319, "ISave", ISave},
    {320, "ILoad", ILoad},
    {321, "ILoadCall", ILoadCall},
    {322, "ILoadReg", ILoadReg},
    {323, "IHistReset", IHistReset},
    {324, "IHistCntGet", IHistCntGet},
    {325, "IHistGet", IHistGet},
    {326, "IPageInit", IPageInit},
    {327, "IPageReset", IPageReset},
    {328, "IMsgDisp", IMsgDisp},
    {329, "IFileSet", IFileSet},
    {330, "IFileNum", IFileNum},
    {331, "IFileVal", IFileVal},
    {332, "IFileStr", IFileStr},
    {333, "IFileReset", IFileReset},
    {334, "ISurfSet", ISurfSet},
    {335, "ISurfReset", ISurfReset},
    {336, "IChrSet", IChrSet},
    {337, "IChrReset", IChrReset},
    {338, "IHistRewind", IHistRewind},
    {339, "IHistChk", IHistChk},
    {340, "IPageStart", IPageStart},
    {341, "IPageEnd", IPageEnd},
    {342, "ISelStart", ISelStart},
    {343, "ISelEnd", ISelEnd},
    {344, "ISelect", ISelect},
    {345, "ISelSet", ISelSet},
    {346, "IGblSelSet", IGblSelSet},
    {347, "IGblSelDel", IGblSelDel},
    {348, "IGblPageMode", IGblPageMode},
    {349, "ISkipGet", ISkipGet},
    {350, "ISkipSet", ISkipSet},
    {351, "IMPlay", IMPlay},
    {352, "IMStop", IMStop},
    {353, "IQSaveCtrl", IQSaveCtrl},
    {354, "IChgSaveReg", IChgSaveReg},
    {355, "HistoryCtrl", HistoryCtrl},
    {356, "MenuInit", MenuInit},
    {357, "SetMenu", SetMenu},
    {358, "Menu", Menu},
    {359, "MenuCSet", MenuCSet},
    {360, "MenuCReset", MenuCReset},
    {361, "MenuStsGet", MenuStsGet},
    {362, "MenuStsSet", MenuStsSet},
    {363, "SetMenuRect", SetMenuRect},
    {364, "SMenuInit", SMenuInit},
    {365, "SetSMenu", SetSMenu},
    {366, "SMenu", SMenu},
    {367, "SMenuCSet", SMenuCSet},
    {368, "SMenuCReset", SMenuCReset},
    {369, "SMenuStsGet", SMenuStsGet},
    {370, "SMenuStsSet", SMenuStsSet},
    {371, "SEKWaitSet", SEKWaitSet},
    {372, "ChipMode", ChipMode},
    {373, "ChipAlloc", ChipAlloc},
    {374, "ChipPrm", ChipPrm},
    {375, "ChipDel", ChipDel},
    {376, "ChipUpdate", ChipUpdate},
    {377, "MWBTSet", MWBTSet},
    {378, "MWBTUpdate", MWBTUpdate},
    {379, "ScrSnap", ScrSnap},
    {380, "ColFilter", ColFilter},
    {381, "GetAppInfo", GetAppInfo},
    {382, "SetAppInfo", SetAppInfo},
    {383, "MenuCtrl", MenuCtrl},
    {384, "IMMCtrl", IMMCtrl},
    {385, "EvtCtrl", EvtCtrl},
    {386, "FreeDBCtrl", FreeDBCtrl},
    {387, "SLGPrmCtrl", SLGPrmCtrl},
};
// clang-format on
}  // namespace

// Writes the handlers into the shared command table, so it has to run before a script command
// listed here is dispatched through its record. It changes nothing in a record but the handler,
// and running it a second time stores the same pointers again. Records without a row are neither
// changed nor reported, so a command newly added to the table alone does not stop the start.
void CMDbindHandlers() {
    // Rows do not depend on one another; their order decides only which mismatch is reported when
    // there are several.
    for (const Binding& b : kBindings) {
        // A reference, since the handler has to land in the table itself and not in a copy of the
        // record.
        CmdRec& r = CmdTable[b.index];
        // Catches an index that has slipped. If a record were inserted in the table ahead of
        // ForceJump, ForceJump would move from 101 to 102 while the list still had Call at 102;
        // without this test a script's ForceJump would then run Call. The test sees "ForceJump"
        // against "Call" and stops, or stops sooner at an earlier row that has also shifted. The
        // record's name must be a real string, as strcmp reads both sides.
        if (std::strcmp(r.name, b.name) != 0) {
            // Both names are printed with the index, which shows which way the two lists have
            // drifted apart. The message goes to stderr, which is not fully buffered, so it is not
            // left in a buffer when abort ends the process.
            std::fprintf(stderr, "kestrel: command %d is \"%s\" in the table, bound as \"%s\"\n", b.index, r.name,
                         b.name);
            // Ends the process instead of skipping the row: one slipped index usually means that
            // the rows after it are wrong too. The rows before it are already bound by now, so the
            // table would be left half filled.
            std::abort();
        }
        // Reached only once the names agree, so a handler is never stored in a record of another
        // name. It replaces whatever handler the record held before.
        r.handler = b.handler;
    }
}
