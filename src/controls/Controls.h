#pragma once

#include "controls/Bounds.h"
#include "image/CameraFrame.h"
#include "image/Picture.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace varnok {

// The window's controls as plain data, named and placed as in the stored form.
// Texts are UTF-8. A view (the Qt layer) observes a control to mirror it; the
// handlers only ever talk to these objects.

class ControlObserver {
public:
    virtual ~ControlObserver() = default;
    virtual void controlChanged() = 0;
    // Only the log memo reports appends, so a view need not copy its whole text.
    virtual void textAppended(std::string_view) {}
};

class Control {
public:
    Control(std::string name, Bounds bounds) : name_(std::move(name)), bounds_(bounds) {}
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control() = default;

    const std::string& name() const { return name_; }
    const Bounds& bounds() const { return bounds_; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled) { assign(enabled_, enabled); }

    // One observer per control; nullptr detaches.
    void setObserver(ControlObserver* observer) { observer_ = observer; }

protected:
    template <typename T>
    bool assign(T& field, T value)
    {
        if (field == value)
            return false;
        field = std::move(value);
        notify();
        return true;
    }
    void notify()
    {
        if (observer_)
            observer_->controlChanged();
    }
    ControlObserver* observer() const { return observer_; }

private:
    std::string name_;
    Bounds bounds_;
    bool enabled_ = true;
    ControlObserver* observer_ = nullptr;
};

class CaptionedControl : public Control {
public:
    CaptionedControl(std::string name, Bounds bounds, std::string caption)
        : Control(std::move(name), bounds), caption_(std::move(caption))
    {
    }
    const std::string& caption() const { return caption_; }
    void setCaption(std::string caption) { assign(caption_, std::move(caption)); }

private:
    std::string caption_;
};

class TLabel : public CaptionedControl {
public:
    using CaptionedControl::CaptionedControl;
};

// What the capture window last painted into a panel: a frame, shown in the
// area of the capture window, scaled to it or at its own size.
struct PanelPicture {
    std::shared_ptr<const CameraFrame> frame;
    Bounds area;
    bool scaled = false;
};

class TPanel : public CaptionedControl {
public:
    using CaptionedControl::CaptionedControl;
    const PanelPicture& picture() const { return picture_; }
    void paint(PanelPicture picture)
    {
        picture_ = std::move(picture);
        notify();
    }
    // A line shown over the picture, such as a lost camera signal.
    const std::string& notice() const { return notice_; }
    void setNotice(std::string notice) { assign(notice_, std::move(notice)); }

private:
    PanelPicture picture_;
    std::string notice_;
};

class TBevel : public Control {
public:
    using Control::Control;
};

// A push button with a small picture. The view picks the picture.
class TBitBtn : public CaptionedControl {
public:
    using CaptionedControl::CaptionedControl;
    std::function<void()> OnClick;
    void click()
    {
        if (OnClick)
            OnClick();
    }
};

class TEdit : public Control {
public:
    TEdit(std::string name, Bounds bounds, std::string text, bool readOnly = false)
        : Control(std::move(name), bounds), text_(std::move(text)), readOnly_(readOnly)
    {
    }
    const std::string& text() const { return text_; }
    void setText(std::string text) { assign(text_, std::move(text)); }
    bool readOnly() const { return readOnly_; }

private:
    std::string text_;
    bool readOnly_;
};

// Changing the ticked state to a new value, from code or by a click, runs
// OnClick at once; setting the state it already has runs nothing.
class TCheckBox : public CaptionedControl {
public:
    using CaptionedControl::CaptionedControl;
    std::function<void()> OnClick;
    bool checked() const { return checked_; }
    void setChecked(bool checked)
    {
        if (assign(checked_, checked) && OnClick)
            OnClick();
    }

private:
    bool checked_ = false;
};

// A slider; a new position (clamped to the range) runs OnChange.
class TTrackBar : public Control {
public:
    TTrackBar(std::string name, Bounds bounds, int min, int max, int position)
        : Control(std::move(name), bounds), min_(min), max_(max), position_(position)
    {
    }
    int min() const { return min_; }
    int max() const { return max_; }
    int position() const { return position_; }
    void setPosition(int position)
    {
        position = position < min_ ? min_ : (position > max_ ? max_ : position);
        if (assign(position_, position) && OnChange)
            OnChange();
    }
    std::function<void()> OnChange;

private:
    int min_;
    int max_;
    int position_;
};

// The read-only log memo. Its text uses CR LF as line break.
class TMemo : public Control {
public:
    using Control::Control;
    const std::string& text() const { return text_; }
    // The log's one append rule: the message, then a line holding a single LF
    // added behind the last line, which puts CR LF, LF after the message.
    void append(std::string_view message);

private:
    std::string text_;
};

class TStatusBar : public Control {
public:
    static constexpr int kPanelCount = 3;
    TStatusBar(std::string name, Bounds bounds, std::array<int, kPanelCount> widths)
        : Control(std::move(name), bounds), widths_(widths)
    {
    }
    const std::array<int, kPanelCount>& panelWidths() const { return widths_; }
    const std::string& panelText(int panel) const { return texts_.at(panel); }
    void setPanelText(int panel, std::string text) { assign(texts_.at(panel), std::move(text)); }

private:
    std::array<int, kPanelCount> widths_;
    std::array<std::string, kPanelCount> texts_;
};

// An invisible holder of a working picture.
class TImage : public Control {
public:
    using Control::Control;
    Picture picture;
};

}  // namespace varnok
