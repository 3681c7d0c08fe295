# What the page reaches as window.GulpoAndroid. The WebView calls these on its own thread:
# window changes go to the UI thread, reminders go straight to Reminders.
.class public Lba/gulpo/app/Bridge;
.super Ljava/lang/Object;
.source "Bridge.smali"

.field private final activity:Lba/gulpo/app/MainActivity;

.method public constructor <init>(Lba/gulpo/app/MainActivity;)V
    .registers 2
    invoke-direct {p0}, Ljava/lang/Object;-><init>()V
    iput-object p1, p0, Lba/gulpo/app/Bridge;->activity:Lba/gulpo/app/MainActivity;
    return-void
.end method

.method public keepScreenOn(Z)V
    .registers 5
    .annotation runtime Landroid/webkit/JavascriptInterface;
    .end annotation
    iget-object v0, p0, Lba/gulpo/app/Bridge;->activity:Lba/gulpo/app/MainActivity;
    new-instance v1, Lba/gulpo/app/UiTask;
    const/4 v2, 0x0
    invoke-direct {v1, v0, v2, p1}, Lba/gulpo/app/UiTask;-><init>(Lba/gulpo/app/MainActivity;IZ)V
    invoke-virtual {v0, v1}, Lba/gulpo/app/MainActivity;->runOnUiThread(Ljava/lang/Runnable;)V
    return-void
.end method

.method public askToRemind()V
    .registers 5
    .annotation runtime Landroid/webkit/JavascriptInterface;
    .end annotation
    iget-object v0, p0, Lba/gulpo/app/Bridge;->activity:Lba/gulpo/app/MainActivity;
    new-instance v1, Lba/gulpo/app/UiTask;
    const/4 v2, 0x1
    const/4 v3, 0x0
    invoke-direct {v1, v0, v2, v3}, Lba/gulpo/app/UiTask;-><init>(Lba/gulpo/app/MainActivity;IZ)V
    invoke-virtual {v0, v1}, Lba/gulpo/app/MainActivity;->runOnUiThread(Ljava/lang/Runnable;)V
    return-void
.end method

# Answers the reminder's identifier, -1 when the phone refused it.
.method public remind(Ljava/lang/String;Ljava/lang/String;ILjava/lang/String;Ljava/lang/String;)I
    .registers 13
    .annotation runtime Landroid/webkit/JavascriptInterface;
    .end annotation
    iget-object v0, p0, Lba/gulpo/app/Bridge;->activity:Lba/gulpo/app/MainActivity;
    move-object v1, p1
    move-object v2, p2
    move v3, p3
    move-object v4, p4
    move-object v5, p5
    invoke-static/range {v0 .. v5}, Lba/gulpo/app/Reminders;->schedule(Landroid/content/Context;Ljava/lang/String;Ljava/lang/String;ILjava/lang/String;Ljava/lang/String;)I
    move-result v0
    return v0
.end method

# 0 unknown, 1 still to come, 2 its time has passed (shown).
.method public reminderStatus(I)I
    .registers 4
    .annotation runtime Landroid/webkit/JavascriptInterface;
    .end annotation
    iget-object v0, p0, Lba/gulpo/app/Bridge;->activity:Lba/gulpo/app/MainActivity;
    invoke-static {v0, p1}, Lba/gulpo/app/Reminders;->status(Landroid/content/Context;I)I
    move-result v0
    return v0
.end method

.method public cancelReminders()V
    .registers 3
    .annotation runtime Landroid/webkit/JavascriptInterface;
    .end annotation
    iget-object v0, p0, Lba/gulpo/app/Bridge;->activity:Lba/gulpo/app/MainActivity;
    invoke-static {v0}, Lba/gulpo/app/Reminders;->cancelAll(Landroid/content/Context;)V
    return-void
.end method

.method public cancelShownReminders()V
    .registers 3
    .annotation runtime Landroid/webkit/JavascriptInterface;
    .end annotation
    iget-object v0, p0, Lba/gulpo/app/Bridge;->activity:Lba/gulpo/app/MainActivity;
    invoke-static {v0}, Lba/gulpo/app/Reminders;->cancelShown(Landroid/content/Context;)V
    return-void
.end method

# The identifiers it keeps, oldest first: "3,4".
.method public reminders()Ljava/lang/String;
    .registers 3
    .annotation runtime Landroid/webkit/JavascriptInterface;
    .end annotation
    iget-object v0, p0, Lba/gulpo/app/Bridge;->activity:Lba/gulpo/app/MainActivity;
    invoke-static {v0}, Lba/gulpo/app/Reminders;->known(Landroid/content/Context;)Ljava/lang/String;
    move-result-object v0
    return-object v0
.end method
