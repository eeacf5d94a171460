// Chat: the typed line, the recipient menu, sending to all, and lines received with their sender's name.
#include "netcontrol.h"

#include "baselayer.h"
#include "gamestate.h"
#include "netconnect.h"
#include "network.h"
#include "screentext.h"

#include <cstdio>
#include <cstring>

// Carries chat from the local player's keys to the network and from received packets to the quote
// hook. Net_ChatInput is a state machine driven by repeated calls and two mode bits: with the type
// bit alone it edits and draws the shared line, Enter adds the choose bit, and later calls settle
// the recipient and pass the line to sendComposed. That step resets the recipient, line and bits
// together, ready for the next message. Received text gets its sender's name in Net_AttributeChat
// before it is shown. A recipient of -1 means that none is chosen yet.
int32_t g_chatRecipient = -1;
char g_chatLine[NET_CHAT_TEXT_LENGTH + 1] = "";

namespace
{

enum : uint8_t
{
    KEY_ESCAPE = 0x01,
    KEY_1 = 0x02,
    KEY_9 = 0x0A,
    KEY_ENTER = 0x1C,
    KEY_A = 0x1E,
    KEY_LSHIFT = 0x2A,
    KEY_RSHIFT = 0x36,
    KEY_PAD_ENTER = 0x9C,
};

// The line editor: 1 Enter, -1 Escape, 0 anything else (the line may have changed).
int32_t editLine(char *line, size_t most)
{
    // Takes every waiting character but stops at Enter or Escape; what was typed after them stays
    // queued for the next step.
    while (inputCharPending())
    {
        const uint8_t c = inputNextChar();
        size_t n = strlen(line);
        if (c == 13)
            return 1;
        if (c == 27)
            return -1;
        if (c == 8)
        {
            if (n)
                line[n - 1] = 0;
        }
        else if (c >= 32 && c < 127 && n < most)
        {
            // n is below the limit here, so the terminator lands at the latest on the last byte of
            // g_chatLine.
            line[n] = (char)c;
            line[n + 1] = 0;
        }
    }
    return 0;
}

void clearBits(PlayerState *ps)
{
    // Both bits go together: a choose bit left behind would make the next line skip the editor.
    ps->modeFlags &= (uint8_t) ~(PLAYERMODE_TYPE | PLAYERMODE_CHOOSE);
}

void userQuote(const char *text)
{
    if (Net_UserQuoteHook)
        Net_UserQuoteHook(text);
}

// The typed line at the left, shifted to end at the right edge when it is wider than the screen.
void drawTypedLine(int32_t y)
{
    // Two bytes beyond the text, for the cursor and the terminator.
    char shown[NET_CHAT_TEXT_LENGTH + 2];
    // The cursor shows for 32 ticks and hides for the next 32.
    snprintf(shown, sizeof(shown), "%s%s", g_chatLine, (totalclock.ticks & 32) ? "_" : "");
    const TextExtent e = Text_MeasureChatText(shown, 0);
    // Positions are 16.16 fixed point. A text 330 wide would start at 320 - 330 = -10, which keeps
    // its newest characters in view.
    int32_t x = 5 << 16;
    if (x + e.x > (320 << 16))
        x = (320 << 16) - e.x;
    Text_DrawChatText(x, y << 16, shown, 0, 0, 0, 0);
}

void shadowed(int32_t x, int32_t y, const char *text)
{
    // The offset copy is drawn first so that the text itself covers it.
    Text_DrawGameText((x + 1) << 16, (y + 1) << 16, text, 0, 26, 0, 0, 0);
    Text_DrawGameText(x << 16, y << 16, text, 0, 0, 0, 0, 0);
}

void drawRecipientMenu(void)
{
    Text_DrawGameText(160 << 16, 50 << 16, "Send message to...", 0, 0, 0, 0, TXF_ANCHOR_HCENTRE);
    int32_t y = 58;
    // Follows the player order from slot 0; the range test ends the walk at the -1 that closes the
    // chain.
    for (int32_t i = 0; i >= 0 && i < MAX_PLAYERS; i = g_playerListNext[i], y += 7)
    {
        // The local player needs no row as a recipient, so that row offers everyone instead.
        if (i == g_myPlayer)
            shadowed(120, y, "A/ENTER - ALL");
        else
        {
            char line[64];
            snprintf(line, sizeof(line), "      %d - %s", i + 1, g_player[i].name);
            shadowed(114, y, line);
        }
    }
    shadowed(114, y + 1, "    ESC - Abort");
    drawTypedLine(g_settings.r_size > 0 ? 155 : 192);
}

void clearChoiceKeys(void)
{
    // The choice was read as a character, but its key also counts as held in keyStatus; clearing
    // it keeps the same press from acting twice.
    keyStatus[KEY_ESCAPE] = 0;
    for (int32_t k = KEY_1; k <= KEY_9; k++)
        keyStatus[k] = 0;
    keyStatus[KEY_A] = 0;
    keyStatus[KEY_ENTER] = 0;
    keyStatus[KEY_PAD_ENTER] = 0;
}

void sendComposed(PlayerState *ps)
{
    const char *name = g_player[g_myPlayer].name;
    const char *t = g_chatLine;
    char line[USER_QUOTE_LENGTH];
    // The tests stop at the terminator of a short line. From Bob, "/me waves" becomes "* Bob^00
    // waves", the space coming from the typed text.
    if (t[0] == '/' && (t[1] == 'M' || t[1] == 'm') && (t[2] == 'E' || t[2] == 'e'))
        snprintf(line, sizeof(line), "* %s^00%s", name, t + 3);
    else
        snprintf(line, sizeof(line), "%s: ^00%s", name, t);
    // MAX_PLAYERS stands for everyone and passes this test.
    if (g_chatRecipient >= g_numPlayers)
        Net_SendChatLine(line);
    g_chatRecipient = -1;
    g_chatLine[0] = 0;
    clearBits(ps);
}

} // namespace

void Net_SendChatLine(const char *line)
{
    // Type, the byte 255, the text without a terminator, then the sender: "hi" makes 5 bytes.
    uint8_t packet[2 + USER_QUOTE_LENGTH + 1] = {g_netControlTypes.chat, 255};
    const size_t n = strnlen(line, USER_QUOTE_LENGTH - 1);
    memcpy(packet + 2, line, n);
    packet[2 + n] = (uint8_t)g_myPlayer;
    Net_SendControlPacket(-1, g_netProtocol.channelChat, packet, n + 3, false);
    // Shown here directly, because the server's relay leaves the sender out.
    userQuote(line);
}

void Net_ChatInput(void)
{
    PlayerState *ps = g_playerState[g_myPlayer];
    if (!ps || !(ps->modeFlags & PLAYERMODE_TYPE))
        return;
    if (!(ps->modeFlags & PLAYERMODE_CHOOSE))
    {
        const int32_t r = editLine(g_chatLine, NET_CHAT_TEXT_LENGTH);
        drawTypedLine(g_settings.r_size >= 2 ? 142 : 165);
        if (r == 1)
        {
            if (!g_chatLine[0])
                clearBits(ps);
            else
            {
                ps->modeFlags |= PLAYERMODE_CHOOSE;
                // With this setting Enter alone addresses everyone, while a held Shift leaves -1
                // so that the menu asks.
                if (g_settings.cl_automsg)
                    g_chatRecipient = (keyStatus[KEY_LSHIFT] || keyStatus[KEY_RSHIFT]) ? -1 : MAX_PLAYERS;
            }
        }
        else if (r == -1)
            clearBits(ps);
        return;
    }
    if (g_chatRecipient == -1)
    {
        if (g_numPlayers > 2)
        {
            drawRecipientMenu();
            // The menu is drawn again on each call until a key arrives.
            if (!inputCharPending())
                return;
            const uint8_t c = inputNextChar();
            if (c == 'A' || c == 'a' || c == 13)
                g_chatRecipient = MAX_PLAYERS;
            else
                g_chatRecipient = (int32_t)c - '1';
            clearChoiceKeys();
            // '0' and the low keys leave nothing chosen or a negative recipient.
            if (g_chatRecipient == -1)
                return;
        }
        else
            g_chatRecipient = MAX_PLAYERS;
    }
    sendComposed(ps);
}

void Net_AttributeChat(const uint8_t *text, size_t length, int32_t sender, char *out, size_t size)
{
    size_t n = 0;
    // The text ends at its length or at the first control character, whichever comes first.
    while (n < length && text[n] >= 32)
        n++;
    char name[32];
    size_t k = 0;
    // A sender out of range yields an empty name instead of a read outside g_player.
    for (; k + 1 < sizeof(name) && sender >= 0 && sender < MAX_PLAYERS && g_player[sender].name[k]; k++)
        name[k] = g_player[sender].name[k];
    name[k] = 0;
    char body[USER_QUOTE_LENGTH];
    const size_t b = n < sizeof(body) - 1 ? n : sizeof(body) - 1;
    memcpy(body, text, b);
    body[b] = 0;
    // "name: " or "* name" open a line that its sender speaks; anything else gets the name in front.
    const bool own = k && ((!strncmp(body, name, k) && body[k] == ':') ||
                           (!strncmp(body, "* ", 2) && !strncmp(body + 2, name, k) && body[2 + k] == '^'));
    // From Bob, "Bob: hi" stays as it is, but "Al: hi" becomes "Bob: Al: hi".
    if (own)
        snprintf(out, size, "%s", body);
    else
        snprintf(out, size, "%s: %s", name, body);
}

void Net_ReceiveChat(const uint8_t *packet, size_t length, int32_t sender)
{
    // Two bytes stand before the text and one behind it. The name comes from the sender argument,
    // not from that last byte.
    if (length < 3)
        return;
    char line[USER_QUOTE_LENGTH];
    Net_AttributeChat(packet + 2, length - 3, sender, line, sizeof(line));
    userQuote(line);
    if (Net_PlaySoundHook)
        Net_PlaySoundHook("EXITMENUSOUND");
}
