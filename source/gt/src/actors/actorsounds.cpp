// The sounds actors make by themselves: the alert of an actor that wakes up or is spawned awake.
#include "actorsounds.h"

#include "gametiles.h"

#include "gamestate.h"
#include "grpinfo.h"
#include "soundvoices.h"
#include "sounds.h"
#include "spritesound.h"

#include "maprecords.h"

namespace
{

// Chooses by tile id, not raw tile number, so the variants of one actor share a sound. Ordinary
// actors are heard from their own sprite, while the bosses play globally; a tile without a case
// stays silent.
void firstGameAlert(int sprite)
{
    const Sprite &s = spriteArray[sprite];
    switch (GameTiles_IdOf(s.picnum))
    {
    case TILEID_LIZTROOP:
    case TILEID_LIZTROOPRUNNING:
    case TILEID_LIZTROOPSHOOT:
    case TILEID_LIZTROOPJETPACK:
    case TILEID_LIZTROOPONTOILET:
    case TILEID_LIZTROOPJUSTSIT:
    case TILEID_LIZTROOPDUCKING:
        S_PlaySpriteSound(PRED_RECOG, sprite);
        break;
    case TILEID_OCTABRAIN:
    case TILEID_OCTABRAINSTAYPUT:
        S_PlaySpriteSound(OCTA_RECOG, sprite);
        break;
    case TILEID_DRONE:
        S_PlaySpriteSound(DRON_RECOG, sprite);
        break;
    case TILEID_COMMANDER:
    case TILEID_COMMANDERSTAYPUT:
        S_PlaySpriteSound(COMM_RECOG, sprite);
        break;
    case TILEID_RECON:
        S_PlaySpriteSound(RECO_RECOG, sprite);
        break;
    case TILEID_PIGCOP:
    case TILEID_PIGCOPDIVE:
        S_PlaySpriteSound(PIG_RECOG, sprite);
        break;
    case TILEID_LIZMAN:
    case TILEID_LIZMANSPITTING:
    case TILEID_LIZMANFEEDING:
    case TILEID_LIZMANJUMP:
        S_PlaySpriteSound(CAPT_RECOG, sprite);
        break;
    case TILEID_GREENSLIME:
        S_PlaySpriteSound(SLIM_RECOG, sprite);
        break;
    case TILEID_ORGANTIC:
        S_PlaySpriteSound(TURR_RECOG, sprite);
        break;
    case TILEID_BOSS1:
        S_PlayGlobalSound(BOS1_RECOG);
        break;
    case TILEID_BOSS2:
        // Palette 1 swaps one sound for the other here, as it does for boss 3.
        S_PlayGlobalSound(s.palnum == 1 ? BOS2_RECOG : WHIPYOURASS);
        break;
    case TILEID_BOSS3:
        S_PlayGlobalSound(s.palnum == 1 ? BOS3_RECOG : RIPHEADNECK);
        break;
    case TILEID_BOSS4:
    case TILEID_BOSS4STAYPUT:
        // Unlike bosses 2 and 3, palette 1 adds a sound instead of replacing one, so both are
        // started.
        if (s.palnum == 1)
            S_PlayGlobalSound(BOS4_RECOG);
        S_PlayGlobalSound(BOSS4_FIRSTSEE);
        break;
    default:
        break;
    }
}

} // namespace

void Actor_PlayWakeSound(int sprite)
{
    const Sprite &s = spriteArray[sprite];
    // Tested before anything else, so a sprite without health also draws no random number below.
    if (s.extra <= 0)
        return;
    if (!Game_IsGt())
    {
        firstGameAlert(sprite);
        return;
    }
    switch (GameTiles_IdOf(s.picnum))
    {
    case TILEID_COOT:
        // With Game_IsHt the sound plays for one in four values: a seed of 0x60000 shifts to 6,
        // and 6 & 3 is 2, so it plays. The seed is drawn only on that branch; drawing it earlier
        // would shift the random sequence for the other case.
        if (!Game_IsHt())
            S_PlaySpriteSound(PRED_RECOG, sprite);
        else if (((Game_NextSeed() >> 16) & 3) == 2)
            S_PlaySpriteSound(PRED_RECOG, sprite);
        break;
    case TILEID_BRAYSNIPER:
    case TILEID_BILLYRAY:
    case TILEID_BILLYCOCK:
        S_PlaySpriteSound(PIG_RECOG, sprite);
        break;
    default:
        break;
    }
}
