# The reminders the game asks for, kept by the phone: an inexact alarm per reminder (no exact
# alarm permission needed; a few minutes late is fine at eight hours) that ReminderReceiver turns
# into a notification on the game's channel. Their times and identifiers are kept in the app's
# preferences, so the game can ask after them, cancel them and send them again after a restart.
.class public final Lba/gulpo/app/Reminders;
.super Ljava/lang/Object;
.source "Reminders.smali"

.method private static prefs(Landroid/content/Context;)Landroid/content/SharedPreferences;
    .registers 3
    const-string v0, "gulpo-reminders"
    const/4 v1, 0x0
    invoke-virtual {p0, v0, v1}, Landroid/content/Context;->getSharedPreferences(Ljava/lang/String;I)Landroid/content/SharedPreferences;
    move-result-object v0
    return-object v0
.end method

.method private static key(I)Ljava/lang/String;
    .registers 3
    new-instance v0, Ljava/lang/StringBuilder;
    const-string v1, "at."
    invoke-direct {v0, v1}, Ljava/lang/StringBuilder;-><init>(Ljava/lang/String;)V
    invoke-virtual {v0, p0}, Ljava/lang/StringBuilder;->append(I)Ljava/lang/StringBuilder;
    invoke-virtual {v0}, Ljava/lang/StringBuilder;->toString()Ljava/lang/String;
    move-result-object v0
    return-object v0
.end method

# The alarm's intent for a reminder; its identity is the request code (the identifier), so the
# same call without the texts finds it again to cancel it.
.method private static pending(Landroid/content/Context;ILandroid/os/Bundle;)Landroid/app/PendingIntent;
    .registers 6
    new-instance v0, Landroid/content/Intent;
    const-class v1, Lba/gulpo/app/ReminderReceiver;
    invoke-direct {v0, p0, v1}, Landroid/content/Intent;-><init>(Landroid/content/Context;Ljava/lang/Class;)V
    const-string v1, "id"
    invoke-virtual {v0, v1, p1}, Landroid/content/Intent;->putExtra(Ljava/lang/String;I)Landroid/content/Intent;
    if-eqz p2, :bare
    invoke-virtual {v0, p2}, Landroid/content/Intent;->putExtras(Landroid/os/Bundle;)Landroid/content/Intent;
    :bare
    # FLAG_UPDATE_CURRENT | FLAG_IMMUTABLE
    const/high16 v1, 0x0c000000
    invoke-static {p0, p1, v0, v1}, Landroid/app/PendingIntent;->getBroadcast(Landroid/content/Context;ILandroid/content/Intent;I)Landroid/app/PendingIntent;
    move-result-object v0
    return-object v0
.end method

# The game's channel (Android 8 and later); making it again changes nothing.
.method public static channel(Landroid/content/Context;Ljava/lang/String;Ljava/lang/String;)V
    .registers 6
    sget v0, Landroid/os/Build$VERSION;->SDK_INT:I
    const/16 v1, 0x1a
    if-lt v0, v1, :done
    if-eqz p1, :done
    if-nez p2, :named
    move-object p2, p1
    :named
    const-string v0, "notification"
    invoke-virtual {p0, v0}, Landroid/content/Context;->getSystemService(Ljava/lang/String;)Ljava/lang/Object;
    move-result-object v0
    check-cast v0, Landroid/app/NotificationManager;
    new-instance v1, Landroid/app/NotificationChannel;
    # IMPORTANCE_DEFAULT
    const/4 v2, 0x3
    invoke-direct {v1, p1, p2, v2}, Landroid/app/NotificationChannel;-><init>(Ljava/lang/String;Ljava/lang/CharSequence;I)V
    invoke-virtual {v0, v1}, Landroid/app/NotificationManager;->createNotificationChannel(Landroid/app/NotificationChannel;)V
    :done
    return-void
.end method

# A reminder in `seconds`; answers its identifier, or -1 when the phone refused.
.method public static schedule(Landroid/content/Context;Ljava/lang/String;Ljava/lang/String;ILjava/lang/String;Ljava/lang/String;)I
    .registers 16
    :try_start
    invoke-static {p0, p4, p5}, Lba/gulpo/app/Reminders;->channel(Landroid/content/Context;Ljava/lang/String;Ljava/lang/String;)V
    invoke-static {p0}, Lba/gulpo/app/Reminders;->prefs(Landroid/content/Context;)Landroid/content/SharedPreferences;
    move-result-object v0
    const-string v1, "next"
    const/4 v2, 0x1
    invoke-interface {v0, v1, v2}, Landroid/content/SharedPreferences;->getInt(Ljava/lang/String;I)I
    move-result v3
    if-ge v3, v2, :id_ok
    move v3, v2
    :id_ok
    # When: now and the seconds, in milliseconds.
    invoke-static {}, Ljava/lang/System;->currentTimeMillis()J
    move-result-wide v4
    int-to-long v6, p3
    const-wide/16 v8, 0x3e8
    mul-long/2addr v6, v8
    add-long/2addr v4, v6

    new-instance v6, Landroid/os/Bundle;
    invoke-direct {v6}, Landroid/os/Bundle;-><init>()V
    const-string v1, "title"
    invoke-virtual {v6, v1, p1}, Landroid/os/Bundle;->putString(Ljava/lang/String;Ljava/lang/String;)V
    const-string v1, "text"
    invoke-virtual {v6, v1, p2}, Landroid/os/Bundle;->putString(Ljava/lang/String;Ljava/lang/String;)V
    const-string v1, "channelId"
    invoke-virtual {v6, v1, p4}, Landroid/os/Bundle;->putString(Ljava/lang/String;Ljava/lang/String;)V
    const-string v1, "channelName"
    invoke-virtual {v6, v1, p5}, Landroid/os/Bundle;->putString(Ljava/lang/String;Ljava/lang/String;)V
    invoke-static {p0, v3, v6}, Lba/gulpo/app/Reminders;->pending(Landroid/content/Context;ILandroid/os/Bundle;)Landroid/app/PendingIntent;
    move-result-object v7

    const-string v1, "alarm"
    invoke-virtual {p0, v1}, Landroid/content/Context;->getSystemService(Ljava/lang/String;)Ljava/lang/Object;
    move-result-object v8
    check-cast v8, Landroid/app/AlarmManager;
    # RTC_WAKEUP
    const/4 v1, 0x0
    invoke-virtual {v8, v1, v4, v5, v7}, Landroid/app/AlarmManager;->set(IJLandroid/app/PendingIntent;)V

    # Kept: the next identifier, this one's time and the list.
    invoke-interface {v0}, Landroid/content/SharedPreferences;->edit()Landroid/content/SharedPreferences$Editor;
    move-result-object v9
    add-int/lit8 v6, v3, 0x1
    const v1, 0x3b9aca00
    if-lt v6, v1, :next_ok
    move v6, v2
    :next_ok
    const-string v1, "next"
    invoke-interface {v9, v1, v6}, Landroid/content/SharedPreferences$Editor;->putInt(Ljava/lang/String;I)Landroid/content/SharedPreferences$Editor;
    invoke-static {v3}, Lba/gulpo/app/Reminders;->key(I)Ljava/lang/String;
    move-result-object v1
    invoke-interface {v9, v1, v4, v5}, Landroid/content/SharedPreferences$Editor;->putLong(Ljava/lang/String;J)Landroid/content/SharedPreferences$Editor;
    const-string v1, "ids"
    const-string v6, ""
    invoke-interface {v0, v1, v6}, Landroid/content/SharedPreferences;->getString(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;
    move-result-object v6
    invoke-virtual {v6}, Ljava/lang/String;->isEmpty()Z
    move-result v7
    new-instance v8, Ljava/lang/StringBuilder;
    invoke-direct {v8, v6}, Ljava/lang/StringBuilder;-><init>(Ljava/lang/String;)V
    if-nez v7, :first
    const-string v6, ","
    invoke-virtual {v8, v6}, Ljava/lang/StringBuilder;->append(Ljava/lang/String;)Ljava/lang/StringBuilder;
    :first
    invoke-virtual {v8, v3}, Ljava/lang/StringBuilder;->append(I)Ljava/lang/StringBuilder;
    invoke-virtual {v8}, Ljava/lang/StringBuilder;->toString()Ljava/lang/String;
    move-result-object v6
    invoke-interface {v9, v1, v6}, Landroid/content/SharedPreferences$Editor;->putString(Ljava/lang/String;Ljava/lang/String;)Landroid/content/SharedPreferences$Editor;
    invoke-interface {v9}, Landroid/content/SharedPreferences$Editor;->apply()V
    :try_end
    .catch Ljava/lang/RuntimeException; {:try_start .. :try_end} :failed
    return v3
    :failed
    const/4 v0, -0x1
    return v0
.end method

# 0 not one of ours, 1 still to come, 2 its time has passed (shown).
.method public static status(Landroid/content/Context;I)I
    .registers 8
    invoke-static {p0}, Lba/gulpo/app/Reminders;->prefs(Landroid/content/Context;)Landroid/content/SharedPreferences;
    move-result-object v0
    invoke-static {p1}, Lba/gulpo/app/Reminders;->key(I)Ljava/lang/String;
    move-result-object v1
    const-wide/16 v2, 0x0
    invoke-interface {v0, v1, v2, v3}, Landroid/content/SharedPreferences;->getLong(Ljava/lang/String;J)J
    move-result-wide v2
    const-wide/16 v4, 0x0
    cmp-long v0, v2, v4
    if-nez v0, :known
    const/4 v0, 0x0
    return v0
    :known
    invoke-static {}, Ljava/lang/System;->currentTimeMillis()J
    move-result-wide v4
    cmp-long v0, v2, v4
    if-lez v0, :passed
    const/4 v0, 0x1
    return v0
    :passed
    const/4 v0, 0x2
    return v0
.end method

# Every alarm of ours and every shown notification go; the next identifier stays.
.method public static cancelAll(Landroid/content/Context;)V
    .registers 10
    invoke-static {p0}, Lba/gulpo/app/Reminders;->prefs(Landroid/content/Context;)Landroid/content/SharedPreferences;
    move-result-object v0
    const-string v1, "alarm"
    invoke-virtual {p0, v1}, Landroid/content/Context;->getSystemService(Ljava/lang/String;)Ljava/lang/Object;
    move-result-object v1
    check-cast v1, Landroid/app/AlarmManager;
    const-string v2, "ids"
    const-string v3, ""
    invoke-interface {v0, v2, v3}, Landroid/content/SharedPreferences;->getString(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;
    move-result-object v2
    const-string v3, ","
    invoke-virtual {v2, v3}, Ljava/lang/String;->split(Ljava/lang/String;)[Ljava/lang/String;
    move-result-object v2
    array-length v3, v2
    const/4 v4, 0x0
    :loop
    if-ge v4, v3, :cleared
    aget-object v5, v2, v4
    :try_start
    invoke-static {v5}, Ljava/lang/Integer;->parseInt(Ljava/lang/String;)I
    move-result v6
    const/4 v7, 0x0
    invoke-static {p0, v6, v7}, Lba/gulpo/app/Reminders;->pending(Landroid/content/Context;ILandroid/os/Bundle;)Landroid/app/PendingIntent;
    move-result-object v7
    invoke-virtual {v1, v7}, Landroid/app/AlarmManager;->cancel(Landroid/app/PendingIntent;)V
    invoke-virtual {v7}, Landroid/app/PendingIntent;->cancel()V
    :try_end
    .catch Ljava/lang/NumberFormatException; {:try_start .. :try_end} :skip
    :skip
    add-int/lit8 v4, v4, 0x1
    goto :loop
    :cleared
    const-string v2, "next"
    const/4 v3, 0x1
    invoke-interface {v0, v2, v3}, Landroid/content/SharedPreferences;->getInt(Ljava/lang/String;I)I
    move-result v3
    invoke-interface {v0}, Landroid/content/SharedPreferences;->edit()Landroid/content/SharedPreferences$Editor;
    move-result-object v5
    invoke-interface {v5}, Landroid/content/SharedPreferences$Editor;->clear()Landroid/content/SharedPreferences$Editor;
    invoke-interface {v5, v2, v3}, Landroid/content/SharedPreferences$Editor;->putInt(Ljava/lang/String;I)Landroid/content/SharedPreferences$Editor;
    invoke-interface {v5}, Landroid/content/SharedPreferences$Editor;->apply()V
    invoke-static {p0}, Lba/gulpo/app/Reminders;->cancelShown(Landroid/content/Context;)V
    return-void
.end method

.method public static cancelShown(Landroid/content/Context;)V
    .registers 3
    const-string v0, "notification"
    invoke-virtual {p0, v0}, Landroid/content/Context;->getSystemService(Ljava/lang/String;)Ljava/lang/Object;
    move-result-object v0
    check-cast v0, Landroid/app/NotificationManager;
    invoke-virtual {v0}, Landroid/app/NotificationManager;->cancelAll()V
    return-void
.end method

.method public static known(Landroid/content/Context;)Ljava/lang/String;
    .registers 4
    invoke-static {p0}, Lba/gulpo/app/Reminders;->prefs(Landroid/content/Context;)Landroid/content/SharedPreferences;
    move-result-object v0
    const-string v1, "ids"
    const-string v2, ""
    invoke-interface {v0, v1, v2}, Landroid/content/SharedPreferences;->getString(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;
    move-result-object v0
    return-object v0
.end method
