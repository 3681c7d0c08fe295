# The game's page, full screen and lying down, in a WebView inside the display's safe area.
# Leaving the app pauses the page (and so the game); coming back hides the system bars again.
# The page answers the back key and says when a run is played (the screen stays on only then)
# through Bridge; a renderer the system killed is replaced by a new page (the saves are stored).
.class public Lba/gulpo/app/MainActivity;
.super Landroid/app/Activity;
.source "MainActivity.smali"

.field private root:Landroid/widget/FrameLayout;
.field private web:Landroid/webkit/WebView;

.method public constructor <init>()V
    .registers 1
    invoke-direct {p0}, Landroid/app/Activity;-><init>()V
    return-void
.end method

.method protected onCreate(Landroid/os/Bundle;)V
    .registers 4

    invoke-super {p0, p1}, Landroid/app/Activity;->onCreate(Landroid/os/Bundle;)V

    # Edge to edge (the rule from target 35 on): the page keeps clear of the camera's cutout.
    new-instance v0, Landroid/widget/FrameLayout;
    invoke-direct {v0, p0}, Landroid/widget/FrameLayout;-><init>(Landroid/content/Context;)V
    const/high16 v1, -0x1000000
    invoke-virtual {v0, v1}, Landroid/view/View;->setBackgroundColor(I)V
    new-instance v1, Lba/gulpo/app/SafeArea;
    invoke-direct {v1}, Lba/gulpo/app/SafeArea;-><init>()V
    invoke-virtual {v0, v1}, Landroid/view/View;->setOnApplyWindowInsetsListener(Landroid/view/View$OnApplyWindowInsetsListener;)V
    iput-object v0, p0, Lba/gulpo/app/MainActivity;->root:Landroid/widget/FrameLayout;
    invoke-virtual {p0, v0}, Lba/gulpo/app/MainActivity;->setContentView(Landroid/view/View;)V

    invoke-direct {p0}, Lba/gulpo/app/MainActivity;->makePage()V
    return-void
.end method

# A new WebView with the packaged page, into the layout.
.method private makePage()V
    .registers 5

    new-instance v0, Landroid/webkit/WebView;
    invoke-direct {v0, p0}, Landroid/webkit/WebView;-><init>(Landroid/content/Context;)V
    iput-object v0, p0, Lba/gulpo/app/MainActivity;->web:Landroid/webkit/WebView;

    invoke-virtual {v0}, Landroid/webkit/WebView;->getSettings()Landroid/webkit/WebSettings;
    move-result-object v1
    const/4 v2, 0x1
    invoke-virtual {v1, v2}, Landroid/webkit/WebSettings;->setJavaScriptEnabled(Z)V
    invoke-virtual {v1, v2}, Landroid/webkit/WebSettings;->setDomStorageEnabled(Z)V
    const/4 v2, 0x0
    invoke-virtual {v1, v2}, Landroid/webkit/WebSettings;->setMediaPlaybackRequiresUserGesture(Z)V
    # Only the packaged page, never the phone's files.
    invoke-virtual {v1, v2}, Landroid/webkit/WebSettings;->setAllowFileAccess(Z)V
    invoke-virtual {v1, v2}, Landroid/webkit/WebSettings;->setAllowContentAccess(Z)V

    new-instance v1, Lba/gulpo/app/AssetClient;
    invoke-direct {v1, p0}, Lba/gulpo/app/AssetClient;-><init>(Lba/gulpo/app/MainActivity;)V
    invoke-virtual {v0, v1}, Landroid/webkit/WebView;->setWebViewClient(Landroid/webkit/WebViewClient;)V

    new-instance v1, Lba/gulpo/app/Bridge;
    invoke-direct {v1, p0}, Lba/gulpo/app/Bridge;-><init>(Lba/gulpo/app/MainActivity;)V
    const-string v2, "GulpoAndroid"
    invoke-virtual {v0, v1, v2}, Landroid/webkit/WebView;->addJavascriptInterface(Ljava/lang/Object;Ljava/lang/String;)V

    iget-object v1, p0, Lba/gulpo/app/MainActivity;->root:Landroid/widget/FrameLayout;
    invoke-virtual {v1, v0}, Landroid/widget/FrameLayout;->addView(Landroid/view/View;)V
    invoke-direct {p0}, Lba/gulpo/app/MainActivity;->hideBars()V

    const-string v1, "https://appassets.androidplatform.net/index.html"
    invoke-virtual {v0, v1}, Landroid/webkit/WebView;->loadUrl(Ljava/lang/String;)V
    return-void
.end method

# The renderer of this page is gone (killed for memory, or crashed): the old view is taken out
# and destroyed, a new page starts from the stored saves. A stale report for a page already
# replaced only destroys that view.
.method public pageGone(Landroid/webkit/WebView;)V
    .registers 5
    iget-object v0, p0, Lba/gulpo/app/MainActivity;->root:Landroid/widget/FrameLayout;
    invoke-virtual {v0, p1}, Landroid/widget/FrameLayout;->removeView(Landroid/view/View;)V
    invoke-virtual {p1}, Landroid/webkit/WebView;->destroy()V
    iget-object v1, p0, Lba/gulpo/app/MainActivity;->web:Landroid/webkit/WebView;
    if-ne v1, p1, :done
    const/4 v2, 0x0
    invoke-direct {p0, v2}, Lba/gulpo/app/MainActivity;->screenOnInternal(Z)V
    invoke-direct {p0}, Lba/gulpo/app/MainActivity;->makePage()V
    :done
    return-void
.end method

.method private screenOnInternal(Z)V
    .registers 4
    invoke-virtual {p0}, Lba/gulpo/app/MainActivity;->getWindow()Landroid/view/Window;
    move-result-object v0
    # WindowManager.LayoutParams.FLAG_KEEP_SCREEN_ON
    const/16 v1, 0x80
    if-eqz p1, :off
    invoke-virtual {v0, v1}, Landroid/view/Window;->addFlags(I)V
    return-void
    :off
    invoke-virtual {v0, v1}, Landroid/view/Window;->clearFlags(I)V
    return-void
.end method

# From the page (on the UI thread): the screen stays on only while a run is played.
.method public screenOn(Z)V
    .registers 2
    invoke-direct {p0, p1}, Lba/gulpo/app/MainActivity;->screenOnInternal(Z)V
    return-void
.end method

# Back goes to the page first: it pauses a run or closes a panel; on the menu it answers false
# and the app goes to the background, as apps do on their first screen (the page stays).
.method public onBackPressed()V
    .registers 4
    iget-object v0, p0, Lba/gulpo/app/MainActivity;->web:Landroid/webkit/WebView;
    if-nez v0, :ask
    invoke-virtual {p0}, Lba/gulpo/app/MainActivity;->leave()V
    return-void
    :ask
    const-string v1, "(window.gulpo && window.gulpo.back) ? window.gulpo.back() : false"
    new-instance v2, Lba/gulpo/app/BackAnswer;
    invoke-direct {v2, p0}, Lba/gulpo/app/BackAnswer;-><init>(Lba/gulpo/app/MainActivity;)V
    invoke-virtual {v0, v1, v2}, Landroid/webkit/WebView;->evaluateJavascript(Ljava/lang/String;Landroid/webkit/ValueCallback;)V
    return-void
.end method

.method public leave()V
    .registers 2
    const/4 v0, 0x1
    invoke-virtual {p0, v0}, Lba/gulpo/app/MainActivity;->moveTaskToBack(Z)Z
    return-void
.end method

# After the first run (Android 13 and later): the reminder's notifications need the player's
# yes. Asked once; the system's settings change it later.
.method public askToRemind()V
    .registers 6
    sget v0, Landroid/os/Build$VERSION;->SDK_INT:I
    const/16 v1, 0x21
    if-lt v0, v1, :done
    const-string v0, "android.permission.POST_NOTIFICATIONS"
    invoke-virtual {p0, v0}, Lba/gulpo/app/MainActivity;->checkSelfPermission(Ljava/lang/String;)I
    move-result v1
    if-eqz v1, :done
    const-string v1, "gulpo-app"
    const/4 v2, 0x0
    invoke-virtual {p0, v1, v2}, Lba/gulpo/app/MainActivity;->getSharedPreferences(Ljava/lang/String;I)Landroid/content/SharedPreferences;
    move-result-object v1
    const-string v3, "askedToRemind"
    invoke-interface {v1, v3, v2}, Landroid/content/SharedPreferences;->getBoolean(Ljava/lang/String;Z)Z
    move-result v4
    if-nez v4, :done
    invoke-interface {v1}, Landroid/content/SharedPreferences;->edit()Landroid/content/SharedPreferences$Editor;
    move-result-object v1
    const/4 v4, 0x1
    invoke-interface {v1, v3, v4}, Landroid/content/SharedPreferences$Editor;->putBoolean(Ljava/lang/String;Z)Landroid/content/SharedPreferences$Editor;
    move-result-object v1
    invoke-interface {v1}, Landroid/content/SharedPreferences$Editor;->apply()V
    new-array v1, v4, [Ljava/lang/String;
    aput-object v0, v1, v2
    invoke-virtual {p0, v1, v4}, Lba/gulpo/app/MainActivity;->requestPermissions([Ljava/lang/String;I)V
    :done
    return-void
.end method

# Immersive sticky full screen: IMMERSIVE_STICKY | LAYOUT_* | HIDE_NAVIGATION | FULLSCREEN.
.method private hideBars()V
    .registers 3
    iget-object v0, p0, Lba/gulpo/app/MainActivity;->web:Landroid/webkit/WebView;
    if-eqz v0, :done
    const/16 v1, 0x1706
    invoke-virtual {v0, v1}, Landroid/view/View;->setSystemUiVisibility(I)V
    :done
    return-void
.end method

.method public onWindowFocusChanged(Z)V
    .registers 2
    invoke-super {p0, p1}, Landroid/app/Activity;->onWindowFocusChanged(Z)V
    if-eqz p1, :done
    invoke-direct {p0}, Lba/gulpo/app/MainActivity;->hideBars()V
    :done
    return-void
.end method

.method protected onPause()V
    .registers 2
    invoke-super {p0}, Landroid/app/Activity;->onPause()V
    iget-object v0, p0, Lba/gulpo/app/MainActivity;->web:Landroid/webkit/WebView;
    if-eqz v0, :done
    invoke-virtual {v0}, Landroid/webkit/WebView;->onPause()V
    :done
    return-void
.end method

.method protected onResume()V
    .registers 2
    invoke-super {p0}, Landroid/app/Activity;->onResume()V
    iget-object v0, p0, Lba/gulpo/app/MainActivity;->web:Landroid/webkit/WebView;
    if-eqz v0, :done
    invoke-virtual {v0}, Landroid/webkit/WebView;->onResume()V
    :done
    return-void
.end method

.method protected onDestroy()V
    .registers 2
    iget-object v0, p0, Lba/gulpo/app/MainActivity;->web:Landroid/webkit/WebView;
    if-eqz v0, :done
    invoke-virtual {v0}, Landroid/webkit/WebView;->destroy()V
    :done
    invoke-super {p0}, Landroid/app/Activity;->onDestroy()V
    return-void
.end method
