# Keeps the page inside the display's safe area: the layout is padded by the camera cutout
# (Android 9 and later), so the game's letterbox never lies under it.
.class public Lba/gulpo/app/SafeArea;
.super Ljava/lang/Object;
.implements Landroid/view/View$OnApplyWindowInsetsListener;
.source "SafeArea.smali"

.method public constructor <init>()V
    .registers 1
    invoke-direct {p0}, Ljava/lang/Object;-><init>()V
    return-void
.end method

.method public onApplyWindowInsets(Landroid/view/View;Landroid/view/WindowInsets;)Landroid/view/WindowInsets;
    .registers 9
    const/4 v1, 0x0
    const/4 v2, 0x0
    const/4 v3, 0x0
    const/4 v4, 0x0
    sget v0, Landroid/os/Build$VERSION;->SDK_INT:I
    const/16 v5, 0x1c
    if-lt v0, v5, :pad
    invoke-virtual {p2}, Landroid/view/WindowInsets;->getDisplayCutout()Landroid/view/DisplayCutout;
    move-result-object v0
    if-eqz v0, :pad
    invoke-virtual {v0}, Landroid/view/DisplayCutout;->getSafeInsetLeft()I
    move-result v1
    invoke-virtual {v0}, Landroid/view/DisplayCutout;->getSafeInsetTop()I
    move-result v2
    invoke-virtual {v0}, Landroid/view/DisplayCutout;->getSafeInsetRight()I
    move-result v3
    invoke-virtual {v0}, Landroid/view/DisplayCutout;->getSafeInsetBottom()I
    move-result v4
    :pad
    invoke-virtual {p1, v1, v2, v3, v4}, Landroid/view/View;->setPadding(IIII)V
    return-object p2
.end method
