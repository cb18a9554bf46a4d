-- Order history search for the desk's "Sipariş Geçmişi" window and `deskctl orders`.
-- Run once on the POS database (SQL Server 2016 SP1 or later); running it again changes nothing.
--
-- Which index serves which search (the order table grows by every order of every day):
--   phone        IX_SIPARIS_PLATFORM_MAIN_CUSTOMERPHONE: the typed number is turned into the
--                forms the platforms store (5551112233, 05551112233, +905551112233,
--                +90 555 111 22 33, 0555 111 22 33, ...) and each is an index seek.
--   order number IX_SIPARIS_PLATFORM_MAIN_CONFIRMATIONID (the number staff read out) and
--                IX_SIPARIS_PLATFORM_MAIN_ORDERID (the platform's order id): two seeks.
--   days         IX_SIPARIS_PLATFORM_MAIN_HISTORYDATE: a range over all platforms, newest first.
--   name         no index serves "part of a name" (LIKE '%...%'): it reads the rows of the other
--                criteria, or the whole table newest first until @RECORDCOUNT rows match. Give
--                a range of days with a name on a large database.
-- Platform and state alone narrow what the indexes above found, or scan newest first.

IF NOT EXISTS (SELECT 1 FROM sys.indexes
               WHERE object_id = OBJECT_ID(N'dbo.TBL_SIPARIS_PLATFORM_MAIN')
                 AND name = N'IX_SIPARIS_PLATFORM_MAIN_CUSTOMERPHONE')
    CREATE NONCLUSTERED INDEX IX_SIPARIS_PLATFORM_MAIN_CUSTOMERPHONE
        ON dbo.TBL_SIPARIS_PLATFORM_MAIN (CUSTOMERPHONE) INCLUDE (PLATFORMTYPE, ORDERSTATE, CREATEDATE);
GO

IF NOT EXISTS (SELECT 1 FROM sys.indexes
               WHERE object_id = OBJECT_ID(N'dbo.TBL_SIPARIS_PLATFORM_MAIN')
                 AND name = N'IX_SIPARIS_PLATFORM_MAIN_CONFIRMATIONID')
    CREATE NONCLUSTERED INDEX IX_SIPARIS_PLATFORM_MAIN_CONFIRMATIONID
        ON dbo.TBL_SIPARIS_PLATFORM_MAIN (CONFIRMATIONID);
GO

IF NOT EXISTS (SELECT 1 FROM sys.indexes
               WHERE object_id = OBJECT_ID(N'dbo.TBL_SIPARIS_PLATFORM_MAIN')
                 AND name = N'IX_SIPARIS_PLATFORM_MAIN_ORDERID')
    CREATE NONCLUSTERED INDEX IX_SIPARIS_PLATFORM_MAIN_ORDERID
        ON dbo.TBL_SIPARIS_PLATFORM_MAIN (ORDERID);
GO

IF NOT EXISTS (SELECT 1 FROM sys.indexes
               WHERE object_id = OBJECT_ID(N'dbo.TBL_SIPARIS_PLATFORM_MAIN')
                 AND name = N'IX_SIPARIS_PLATFORM_MAIN_HISTORYDATE')
    CREATE NONCLUSTERED INDEX IX_SIPARIS_PLATFORM_MAIN_HISTORYDATE
        ON dbo.TBL_SIPARIS_PLATFORM_MAIN (CREATEDATE) INCLUDE (PLATFORMTYPE, ORDERSTATE);
GO

-- Stored orders newest first. Every criterion is optional; @ENDDATE is exclusive (the desk
-- passes the day after the last day asked for). The name matches anywhere in CUSTOMERNAME,
-- Turkish case-insensitive ("şükrü" finds "Şükrü Çağlar", "ismail" does not find "Ismail").
CREATE OR ALTER PROCEDURE dbo.SP_SIPARIS_PLATFORM_MAIN_HISTORY_LIST
    @CUSTOMERPHONE NVARCHAR(50) = NULL,
    @CUSTOMERNAME NVARCHAR(255) = NULL,
    @ORDERNO NVARCHAR(255) = NULL,
    @PLATFORMTYPE INT = NULL,
    @ORDERSTATE INT = NULL,
    @BEGINDATE DATETIME = NULL,
    @ENDDATE DATETIME = NULL,
    @RECORDCOUNT INT = 200
AS
BEGIN
    SET NOCOUNT ON;
    SET @CUSTOMERPHONE = NULLIF(LTRIM(RTRIM(@CUSTOMERPHONE)), N'');
    SET @CUSTOMERNAME = NULLIF(LTRIM(RTRIM(@CUSTOMERNAME)), N'');
    SET @ORDERNO = NULLIF(LTRIM(RTRIM(@ORDERNO)), N'');
    IF @RECORDCOUNT IS NULL OR @RECORDCOUNT <= 0 SET @RECORDCOUNT = 200;

    -- The forms a typed number may be stored in, the same list as the embedded database's.
    -- Plain variables, not a table: they take the column's collation, so the seek stays.
    DECLARE @DIGITS NVARCHAR(50) = N'', @I INT = 1, @C NCHAR(1);
    WHILE @I <= LEN(@CUSTOMERPHONE)
    BEGIN
        SET @C = SUBSTRING(@CUSTOMERPHONE, @I, 1);
        IF @C LIKE N'[0-9]' SET @DIGITS = @DIGITS + @C;
        SET @I = @I + 1;
    END;
    SET @DIGITS = NULLIF(@DIGITS, N'');
    DECLARE @N NVARCHAR(10) = CASE WHEN LEN(@DIGITS) >= 10 THEN RIGHT(@DIGITS, 10) END;
    DECLARE @S NVARCHAR(13) = SUBSTRING(@N, 1, 3) + N' ' + SUBSTRING(@N, 4, 3) + N' '
                              + SUBSTRING(@N, 7, 2) + N' ' + SUBSTRING(@N, 9, 2);

    SELECT TOP (@RECORDCOUNT)
        M.ID, M.PLATFORMTYPE,
        CASE M.PLATFORMTYPE WHEN 0 THEN N'Yemeksepeti' WHEN 4 THEN N'Getir Yemek' WHEN 5 THEN N'Trendyol'
            ELSE N'Diğer' END AS PLATFORM,
        M.ORDERID, M.CONFIRMATIONID, M.CUSTOMERNAME, M.CUSTOMERPHONE, M.ORDERSTATE,
        CASE M.ORDERSTATE WHEN 0 THEN N'BEKLİYOR' WHEN 1 THEN N'HAZIRLANIYOR' WHEN 2 THEN N'YOLA ÇIKTI'
            WHEN 3 THEN N'TESLİM EDİLDİ' WHEN 4 THEN N'İPTAL EDİLDİ' WHEN 5 THEN N'ŞUBEYE ATANDI'
            ELSE N'' END AS STATEDESCRIPTION,
        M.ORDERTOTAL, M.KURYEADI, M.DELIVERYTIME, M.CREATEDATE, M.CHANGEDATE
    FROM dbo.TBL_SIPARIS_PLATFORM_MAIN M WITH (NOLOCK)
    WHERE (@CUSTOMERPHONE IS NULL
           OR M.CUSTOMERPHONE IN (@CUSTOMERPHONE, @DIGITS, @N, N'0' + @N, N'90' + @N, N'+90' + @N,
                                  N'+90 ' + @N, @S, N'0' + @S, N'0 ' + @S, N'+90 ' + @S))
      AND (@ORDERNO IS NULL OR M.CONFIRMATIONID = @ORDERNO OR M.ORDERID = @ORDERNO)
      AND (@PLATFORMTYPE IS NULL OR M.PLATFORMTYPE = @PLATFORMTYPE)
      AND (@ORDERSTATE IS NULL OR M.ORDERSTATE = @ORDERSTATE)
      AND (@BEGINDATE IS NULL OR M.CREATEDATE >= @BEGINDATE)
      AND (@ENDDATE IS NULL OR M.CREATEDATE < @ENDDATE)
      AND (@CUSTOMERNAME IS NULL
           OR M.CUSTOMERNAME COLLATE Turkish_CI_AS LIKE N'%' + @CUSTOMERNAME + N'%')
    ORDER BY M.CREATEDATE DESC, M.ID DESC
    -- Compiled for the criteria given: the unused ones drop out and the seek above is chosen.
    OPTION (RECOMPILE);
END;
GO
