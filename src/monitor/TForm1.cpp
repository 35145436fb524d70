#include "monitor/TForm1.h"

#include "monitor/TimeFormat.h"
#include "monitor/WindowTexts.h"

namespace varnok {

TForm1::TForm1(FormServices services)
    : Form1Controls(services.defaultSaveFolder),
      services_(std::move(services)),
      runner_(services_.dialogs, std::string(kApplicationTitle), [this](std::string_view message) { log(message); })
{
    state.Form1 = this;
    CheckBox1.OnClick = [this] { CheckBox1Click(); };
    CheckBox2.OnClick = [this] { CheckBox2Click(); };
    CheckBox3.OnClick = [this] { CheckBox3Click(); };
    CheckBox4.OnClick = [this] { CheckBox4Click(); };
    CheckBox5.OnClick = [this] { CheckBox5Click(); };
    TrackBar2.OnChange = [this] { TrackBar2Change(); };
    TrackBar3.OnChange = [this] { TrackBar3Change(); };
    BitBtn5.OnClick = [this] { BitBtn5Click(); };
    BitBtn2.OnClick = [this] { BitBtn2Click(); };
    BitBtn3.OnClick = [this] { BitBtn3Click(); };
    BitBtn4.OnClick = [this] { BitBtn4Click(); };
    BitBtn1.OnClick = [this] { BitBtn1Click(); };
    TrackBar1.OnChange = [this] { TrackBar1Change(); };
}

std::function<void()> TForm1::event(Handler handler)
{
    return [this, handler] { runEvent([this, handler] { (this->*handler)(); }); };
}

void TForm1::FormCreate()
{
    state.Form1->DoubleBuffered = true;
}

void TForm1::FormShow()
{
    services_.dialogs.messageBox(kNoticeCaption, kNoticeText, BoxIcon::Question);
    Label13.setCaption(std::string(kNoImage));
    state.PreviewFps = TrackBar1.position();
    state.DetectFps = TrackBar2.position();
    if (state.Capturing == 1)
        SendCapture(state.CaptureWnd.get(), &CaptureWindow::setPreviewRate, 1000 / state.PreviewFps);
    showPreviewRate();
    showDetectRate();
    applyThresholds();
    Timer2.setInterval(1000 / state.DetectFps);
}

void TForm1::showPreviewRate()
{
    Label10.setCaption(rateText(state.PreviewFps));
}

void TForm1::Timer7Timer()
{
    StatusBar1.setPanelText(0, statusBarTime(services_.clock.localNow()));
    StatusBar1.setPanelText(1, Label29.caption());
    StatusBar1.setPanelText(2, "存檔路徑 " + Edit4.text());
}

}  // namespace varnok
