# What the page asks of the activity, run on the UI thread (the bridge is called on another):
# 0 the screen kept on or not, 1 the question about notifications.
.class public Lba/gulpo/app/UiTask;
.super Ljava/lang/Object;
.implements Ljava/lang/Runnable;
.source "UiTask.smali"

.field private final activity:Lba/gulpo/app/MainActivity;
.field private final what:I
.field private final on:Z

.method public constructor <init>(Lba/gulpo/app/MainActivity;IZ)V
    .registers 4
    invoke-direct {p0}, Ljava/lang/Object;-><init>()V
    iput-object p1, p0, Lba/gulpo/app/UiTask;->activity:Lba/gulpo/app/MainActivity;
    iput p2, p0, Lba/gulpo/app/UiTask;->what:I
    iput-boolean p3, p0, Lba/gulpo/app/UiTask;->on:Z
    return-void
.end method

.method public run()V
    .registers 4
    iget-object v0, p0, Lba/gulpo/app/UiTask;->activity:Lba/gulpo/app/MainActivity;
    iget v1, p0, Lba/gulpo/app/UiTask;->what:I
    if-nez v1, :ask
    iget-boolean v2, p0, Lba/gulpo/app/UiTask;->on:Z
    invoke-virtual {v0, v2}, Lba/gulpo/app/MainActivity;->screenOn(Z)V
    return-void
    :ask
    invoke-virtual {v0}, Lba/gulpo/app/MainActivity;->askToRemind()V
    return-void
.end method
