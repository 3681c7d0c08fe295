# The page's answer to the back key: "true" when the game used it, anything else (false, or no
# page yet) sends the app to the background.
.class public Lba/gulpo/app/BackAnswer;
.super Ljava/lang/Object;
.implements Landroid/webkit/ValueCallback;
.source "BackAnswer.smali"

.field private final activity:Lba/gulpo/app/MainActivity;

.method public constructor <init>(Lba/gulpo/app/MainActivity;)V
    .registers 2
    invoke-direct {p0}, Ljava/lang/Object;-><init>()V
    iput-object p1, p0, Lba/gulpo/app/BackAnswer;->activity:Lba/gulpo/app/MainActivity;
    return-void
.end method

.method public onReceiveValue(Ljava/lang/Object;)V
    .registers 4
    const-string v0, "true"
    invoke-virtual {v0, p1}, Ljava/lang/String;->equals(Ljava/lang/Object;)Z
    move-result v0
    if-nez v0, :used
    iget-object v1, p0, Lba/gulpo/app/BackAnswer;->activity:Lba/gulpo/app/MainActivity;
    invoke-virtual {v1}, Lba/gulpo/app/MainActivity;->leave()V
    :used
    return-void
.end method
