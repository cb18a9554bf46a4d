-- End-of-day report ("Gün Sonu") for the POS's SQL Server database.
-- The restaurant's IT runs this once (SQL Server 2016 SP1 or later); running it again changes
-- nothing. It adds the order state history the report reads its times from, the trigger that
-- keeps it, an index on the order date, and the two procedures the desk calls.

-- Every change of an order's state and when it happened. IPTALEDEN: who cancelled
-- (1 the restaurant, 2 the platform), noted by the desk where it knows.
IF OBJECT_ID(N'dbo.TBL_SIPARIS_PLATFORM_DURUM', N'U') IS NULL
BEGIN
    CREATE TABLE dbo.TBL_SIPARIS_PLATFORM_DURUM (
        ID INT IDENTITY(1, 1) NOT NULL PRIMARY KEY,
        BELGEID INT NOT NULL,
        ORDERSTATE INT NOT NULL,
        IPTALEDEN INT NULL,
        CREATEDATE DATETIME NOT NULL
    );
END
GO

-- The report's per-order look-ups of the history seek on this.
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'IX_SIPARIS_PLATFORM_DURUM_BELGEID'
               AND object_id = OBJECT_ID(N'dbo.TBL_SIPARIS_PLATFORM_DURUM'))
    CREATE INDEX IX_SIPARIS_PLATFORM_DURUM_BELGEID ON dbo.TBL_SIPARIS_PLATFORM_DURUM (BELGEID, ORDERSTATE)
        INCLUDE (CREATEDATE, IPTALEDEN);
GO

-- The report reads one business day over every platform: a range of CREATEDATE. An index
-- that leads with PLATFORMTYPE cannot seek on it.
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'IX_SIPARIS_PLATFORM_MAIN_TARIH'
               AND object_id = OBJECT_ID(N'dbo.TBL_SIPARIS_PLATFORM_MAIN'))
    CREATE INDEX IX_SIPARIS_PLATFORM_MAIN_TARIH ON dbo.TBL_SIPARIS_PLATFORM_MAIN (CREATEDATE);
GO

-- Kept whoever changes the state (the desk, the POS), without touching the POS's own
-- procedures.
CREATE OR ALTER TRIGGER dbo.TR_SIPARIS_PLATFORM_MAIN_DURUM ON dbo.TBL_SIPARIS_PLATFORM_MAIN
AFTER UPDATE
AS BEGIN
    SET NOCOUNT ON;
    IF NOT UPDATE(ORDERSTATE) RETURN;
    INSERT INTO dbo.TBL_SIPARIS_PLATFORM_DURUM (BELGEID, ORDERSTATE, CREATEDATE)
    SELECT I.ID, I.ORDERSTATE, GETDATE()
    FROM inserted I
    JOIN deleted D ON D.ID = I.ID
    WHERE I.ORDERSTATE <> D.ORDERSTATE;
END
GO

-- The orders that arrived in [@BASTARIH, @BITTARIH) with their line sums, the first times
-- they went on the way and were delivered (null where not kept) and who cancelled them.
CREATE OR ALTER PROCEDURE dbo.SP_SIPARIS_PLATFORM_GUNSONU_LIST
    @BASTARIH DATETIME,
    @BITTARIH DATETIME
AS BEGIN
    SET NOCOUNT ON;
    SELECT M.ID, M.PLATFORMTYPE, M.ORDERID, M.ORDERSTATE, M.ORDERTOTAL,
        M.PROMOCODE, M.PAYMENTNOTE, M.KURYEADI, M.DELIVERYTYPE, M.CANCELREASON, M.CREATEDATE,
        COALESCE((SELECT SUM(D.LISTPRICE) FROM dbo.TBL_SIPARIS_PLATFORM_DETAY D WHERE D.BELGEID = M.ID), 0)
            AS LINETOTAL,
        (SELECT MIN(H.CREATEDATE) FROM dbo.TBL_SIPARIS_PLATFORM_DURUM H
            WHERE H.BELGEID = M.ID AND H.ORDERSTATE = 2) AS YOLATARIHI,
        (SELECT MIN(H.CREATEDATE) FROM dbo.TBL_SIPARIS_PLATFORM_DURUM H
            WHERE H.BELGEID = M.ID AND H.ORDERSTATE = 3) AS TESLIMTARIHI,
        (SELECT MAX(H.IPTALEDEN) FROM dbo.TBL_SIPARIS_PLATFORM_DURUM H
            WHERE H.BELGEID = M.ID AND H.ORDERSTATE = 4) AS IPTALEDEN
    FROM dbo.TBL_SIPARIS_PLATFORM_MAIN M
    WHERE M.CREATEDATE >= @BASTARIH AND M.CREATEDATE < @BITTARIH
    ORDER BY M.CREATEDATE, M.ID;
END
GO

-- Notes who cancelled the order's last cancellation; an order cancelled before the history
-- was kept gets its cancellation row here.
CREATE OR ALTER PROCEDURE dbo.SP_SIPARIS_PLATFORM_IPTALEDEN_UPDATE
    @ID INT,
    @IPTALEDEN INT
AS BEGIN
    SET NOCOUNT ON;
    DECLARE @SON INT;
    SELECT @SON = MAX(ID) FROM dbo.TBL_SIPARIS_PLATFORM_DURUM WHERE BELGEID = @ID AND ORDERSTATE = 4;
    IF @SON IS NOT NULL
        UPDATE dbo.TBL_SIPARIS_PLATFORM_DURUM SET IPTALEDEN = @IPTALEDEN WHERE ID = @SON;
    ELSE
        INSERT INTO dbo.TBL_SIPARIS_PLATFORM_DURUM (BELGEID, ORDERSTATE, IPTALEDEN, CREATEDATE)
        SELECT ID, 4, @IPTALEDEN, COALESCE(CHANGEDATE, CREATEDATE)
        FROM dbo.TBL_SIPARIS_PLATFORM_MAIN
        WHERE ID = @ID AND ORDERSTATE = 4;
    RETURN @ID;
END
GO
