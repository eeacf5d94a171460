// What menu entries do when they are activated, stepped or given a new option; the screen panels, prompts and
// the save menus and browser reach these through the same names.
#include "menus.h"

#include "divide.h"

#include <cmath>
#include <cstdint>

namespace
{
// The sliders' ranges divide through the precomputed dividers: the table up to 16383, one cached record above.
DividerCache64 sliderDivider;

int64_t divideByRange(int64_t value, int32_t range)
{
    return divideCached64With(&sliderDivider, value, range);
}
} // namespace

void Menu_ActivateLink(MenuItem *item)
{
    if (!item || item->type != MENUITEM_LINK || !item->object)
        return;
    const MenuLinkTarget *link = (const MenuLinkTarget *)item->object;
    if (link->target != MENU_NO_TARGET)
        Menu_AnimateChange(link->target, link->transition);
}

int32_t Menu_ActivateChoice(MenuItem *item, MenuChoice *choice)
{
    MenuChoiceSet *set = choice->set;
    if (set->count <= 0)
        return 0;
    if (set->features & MENU_CHOICE_CYCLES)
    {
        const int32_t next = choice->index + 1 < set->count && choice->index >= 0 ? choice->index + 1 : 0;
        Menu_ApplyChoice(item, choice, next);
        return 0;
    }
    set->current = choice->index > 0 ? choice->index : 0;
    if (set->current >= set->count)
        set->current = set->count - 1;
    Menu_ScrollChoiceList(set);
    return 0;
}

int32_t Menu_ApplyChoice(MenuItem *item, MenuChoice *choice, int32_t index)
{
    (void)item;
    const MenuChoiceSet *set = choice->set;
    if (index < 0 || index >= set->count)
        return -1;
    const int32_t v = set->values ? set->values[index] : index;
    choice->index = index;
    if (choice->value)
        *choice->value = v;
    return 0;
}

void Menu_StepIntSlider(MenuItem *item, MenuIntSlider *slider, int32_t direction)
{
    const int32_t v = *slider->value;
    const int32_t min = slider->min;
    const int32_t range = slider->max - slider->min;
    const int32_t s = slider->steps - 1;
    // A slider without a range or with fewer than two steps keeps its value.
    if (range <= 0 || s <= 0)
        return;
    int32_t i = (int32_t)divideByRange((int64_t)(v - min) * s + range / 2, range);
    const int32_t stepValue = min + (int32_t)((int64_t)range * i / s);
    int32_t value = v;
    if (direction == 16)
    {
        if (v <= stepValue)
            i--;
        value = i < 0 ? min : min + (int32_t)((int64_t)range * i / s);
    }
    else if (direction == 64)
    {
        if (v >= stepValue)
            i++;
        if (i > s)
            i = s;
        value = min + (int32_t)((int64_t)range * i / s);
    }
    if (Menu_IntSliderChanged(item, value) == 0)
        *slider->value = value;
}

void Menu_StepFloatSlider(MenuItem *item, MenuFloatSlider *slider, int32_t direction)
{
    const float v = *slider->value;
    const float min = slider->min;
    const float range = slider->max - slider->min;
    const int32_t s = slider->steps - 1;
    if (!(range > 0.0f) || s <= 0)
        return;
    int32_t i = (int32_t)std::nearbyint((v - min) * (float)s / range);
    const float stepValue = min + range * (float)i / (float)s;
    float value = v;
    if (direction == 16)
    {
        if (v <= stepValue)
            i--;
        value = i < 0 ? min : min + range * (float)i / (float)s;
    }
    else if (direction == 64)
    {
        if (v >= stepValue)
            i++;
        value = i > s ? slider->max : min + range * (float)i / (float)s;
    }
    *slider->value = value;
    if (item == &menutree::visibility && value != 0.0f)
        g_menuVisibilityReciprocal = 1.0f / value;
    Menu_FloatSliderChanged(item);
}

int32_t Menu_IntSliderChanged(MenuItem *, int32_t)
{
    return 0;
}

int32_t Menu_FloatSliderChanged(MenuItem *)
{
    return 0;
}

void Menu_ScrollChoiceList(MenuChoiceSet *set)
{
    if (set->count <= 0 || set->current < 0)
        return;
    const MenuListLayout *layout = set->listLayout;
    const int32_t z = set->style->zoom;
    const int32_t m = (int32_t)(((int64_t)z * set->itemLayout->margin) >> 16);
    const int32_t h = (int32_t)(((int64_t)z * set->style->lineHeight) >> 16);
    const int32_t p = m < 0 ? (-m - h) / set->count : m + h;
    const int32_t t = layout->y + p * set->current;
    const int32_t b = t + h;
    if (b - set->scroll > layout->bottom)
        set->scroll = b - layout->bottom;
    else if (t - set->scroll < layout->y)
        set->scroll = p * set->current;
}

// ---- left for the handler, panel and save-menu code that follows ----

void Menu_PromptAnswer(int32_t) {}
int32_t Menu_WarpFromText(const char *)
{
    return 0;
}
int32_t Menu_SkillFromText(const char *)
{
    return 0;
}
void Menu_RequestCheat(int32_t) {}
void Menu_StartNewGame(void) {}
void Menu_InputFormDone(int32_t, const char *) {}
void Menu_DrawScreenExtras(MenuScreen *, MenuItem *, int32_t, int32_t) {}
void Menu_RefreshLoadMenu(void) {}
void Menu_RefreshSaveMenu(void) {}
void Menu_LoadSavePreview(void) {}
void Menu_TextFieldDone(MenuItem *item)
{
    if (item && item->type == MENUITEM_TEXTFIELD)
        ((MenuTextField *)item->object)->editBuffer = nullptr;
}
void Menu_StartTextEdit(MenuItem *) {}
void Menu_CancelNewSave(void) {}
int32_t Menu_SaveCount(void)
{
    return 0;
}
void Menu_FileBrowserRead(void) {}
void Menu_FileBrowserEnter(void) {}
void Menu_FileBrowserScroll(void) {}
int32_t Menu_FileBrowserMove(void)
{
    return 0;
}
void Menu_UserMapChosen(int32_t) {}
