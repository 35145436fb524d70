#pragma once

#include "controls/Controls.h"

#include <string>
#include <vector>

namespace varnok {

// Settings of the notification-area icon, as stored with the window.
// The icon has no menu and no tooltip; a double click restores the window.
struct TrayIconSettings {
    bool Visible = true;         // shown from the window's creation on
    bool HideOnMinimize = true;  // minimising leaves only the icon
};

// The monitor window's stored form: every control with its stored caption or
// text, range, place and state. Places are client pixels of the 667 x 397
// window; the frames (Bevel1 to Bevel6) group them.
struct Form1Controls {
    explicit Form1Controls(const std::string& defaultSaveFolder);

    // Left column
    TPanel Panel1{"Panel1", {0, 0, 320, 240}, "Panel1"};
    TMemo Memo1{"Memo1", {2, 248, 319, 129}};

    // Settings frame
    TBevel Bevel1{"Bevel1", {328, 0, 185, 217}};
    TLabel Label31{"Label31", {336, 4, 80, 16}, "設定"};
    TBitBtn BitBtn2{"BitBtn2", {334, 22, 86, 26}, "選擇設備"};
    TBitBtn BitBtn3{"BitBtn3", {422, 22, 86, 26}, "設定設備"};
    TLabel Label2{"Label2", {336, 56, 80, 16}, "影像速度"};
    TTrackBar TrackBar1{"TrackBar1", {332, 73, 120, 24}, 1, 30, 30};
    TLabel Label10{"Label10", {455, 77, 56, 16}, "Label10"};
    TLabel Label3{"Label3", {336, 106, 80, 16}, "擷取張數"};
    TTrackBar TrackBar2{"TrackBar2", {332, 123, 120, 24}, 1, 30, 3};
    TLabel Label11{"Label11", {455, 127, 56, 16}, "Label11"};
    TLabel Label4{"Label4", {336, 156, 80, 16}, "差異閥值"};
    TTrackBar TrackBar3{"TrackBar3", {332, 173, 120, 24}, 1, 20, 4};
    TLabel Label1{"Label1", {455, 177, 56, 16}, "Label1"};

    // Status frame
    TBevel Bevel2{"Bevel2", {520, 0, 145, 105}};
    TLabel Label7{"Label7", {526, 7, 56, 16}, "影像大小"};
    TLabel Label13{"Label13", {586, 7, 76, 16}, "Label13"};
    TLabel Label5{"Label5", {526, 31, 56, 16}, "設定閥值"};
    TEdit Edit9{"Edit9", {586, 28, 74, 21}, "", true};
    TLabel Label6{"Label6", {526, 55, 56, 16}, "目前"};
    TEdit Edit5{"Edit5", {586, 52, 36, 21}, "", true};
    TEdit Edit6{"Edit6", {624, 52, 36, 21}, "", true};
    TLabel Label8{"Label8", {526, 80, 56, 16}, "張數"};
    TLabel Label17{"Label17", {586, 80, 76, 16}, "Label17"};

    // Control frame
    TBevel Bevel3{"Bevel3", {520, 112, 145, 105}};
    TBitBtn BitBtn4{"BitBtn4", {527, 118, 131, 26}, "壓縮格式"};
    TBitBtn BitBtn5{"BitBtn5", {527, 147, 131, 26}, "啟動"};
    TCheckBox CheckBox2{"CheckBox2", {530, 176, 128, 18}, "監控模式"};
    TCheckBox CheckBox1{"CheckBox1", {530, 196, 128, 18}, "訊息"};

    // Output frame
    TBevel Bevel4{"Bevel4", {328, 224, 337, 73}};
    TBitBtn BitBtn1{"BitBtn1", {334, 229, 86, 26}, "儲存路徑"};
    TEdit Edit4;
    TEdit Edit1{"Edit1", {334, 266, 120, 22}, "localhost"};
    TEdit Edit2{"Edit2", {458, 266, 201, 22}, ""};

    // Recording frame
    TBevel Bevel5{"Bevel5", {328, 304, 337, 73}};
    TCheckBox CheckBox3{"CheckBox3", {334, 309, 176, 20}, "抓圖模式                ms"};
    TEdit Edit7{"Edit7", {403, 308, 40, 22}, "1000"};
    TCheckBox CheckBox4{"CheckBox4", {334, 333, 176, 18}, "圖片轉影片模式"};
    TCheckBox CheckBox5{"CheckBox5", {334, 355, 176, 18}, "影像壓縮模式"};
    TLabel Label25{"Label25", {514, 312, 80, 16}, "最大紀錄時間"};
    TEdit Edit3{"Edit3", {596, 309, 40, 21}, "10"};
    TLabel Label12{"Label12", {639, 312, 24, 16}, "sec"};

    // Latest-record frame
    TBevel Bevel6{"Bevel6", {512, 336, 153, 41}};
    TLabel Label26{"Label26", {514, 339, 50, 16}, "最近紀錄"};
    TLabel Label9{"Label9", {566, 339, 98, 16}, "    "};
    TLabel Label27{"Label27", {514, 358, 50, 16}, "目前狀態"};
    TLabel Label29{"Label29", {566, 358, 98, 16}, "    "};

    TStatusBar StatusBar1{"StatusBar1", {0, 378, 667, 19}, {160, 75, 50}};
    TrayIconSettings TrayIcon1;

    // Working picture holders under the log; never shown.
    TImage Image1{"Image1", {48, 272, 49, 49}};
    TImage Image2{"Image2", {104, 280, 49, 49}};
    TImage Image3{"Image3", {144, 280, 49, 49}};
    TImage Image4{"Image4", {200, 288, 49, 49}};
    TImage Image5{"Image5", {232, 296, 49, 49}};

    // The visible controls by kind, for a view to build its widgets from.
    std::vector<TLabel*> labels();
    std::vector<TBitBtn*> buttons();
    std::vector<TEdit*> edits();
    std::vector<TCheckBox*> checkBoxes();
    std::vector<TTrackBar*> trackBars();
    std::vector<TBevel*> bevels();
};

}  // namespace varnok
