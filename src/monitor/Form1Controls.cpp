/*
 * Fills in the save folder and lists the controls by kind for a view. The pointers lead into this
 * very object, so they hold only while it lives, and a copy has controls of its own. The lists are
 * kept by hand: a control added to the header must be added here too.
 */
#include "monitor/Form1Controls.h"

namespace varnok {

Form1Controls::Form1Controls(const std::string& defaultSaveFolder)
    : Edit4("Edit4", {422, 231, 237, 21}, defaultSaveFolder, true)
{
}

std::vector<TLabel*> Form1Controls::labels()
{
    return {&Label31, &Label2,  &Label10, &Label3, &Label11, &Label4,  &Label1,  &Label7,  &Label13, &Label5,
            &Label6,  &Label8,  &Label17, &Label25, &Label12, &Label26, &Label9, &Label27, &Label29};
}

std::vector<TBitBtn*> Form1Controls::buttons()
{
    return {&BitBtn2, &BitBtn3, &BitBtn4, &BitBtn5, &BitBtn1};
}

std::vector<TEdit*> Form1Controls::edits()
{
    return {&Edit9, &Edit5, &Edit6, &Edit4, &Edit1, &Edit2, &Edit7, &Edit3};
}

std::vector<TCheckBox*> Form1Controls::checkBoxes()
{
    return {&CheckBox2, &CheckBox1, &CheckBox3, &CheckBox4, &CheckBox5};
}

std::vector<TTrackBar*> Form1Controls::trackBars()
{
    return {&TrackBar1, &TrackBar2, &TrackBar3};
}

std::vector<TBevel*> Form1Controls::bevels()
{
    return {&Bevel1, &Bevel2, &Bevel3, &Bevel4, &Bevel5, &Bevel6};
}

}  // namespace varnok
