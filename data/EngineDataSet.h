#pragma once

// The dataset (the base of the query and the table) and the data source that links it to its controls.

#include "data/EngineField.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class TSession;
class TDataSource;

// Base of the query and the table: state, current row, fields, navigation and change notification.
// The component name used in state-check errors is the QObject's objectName ("T_Nortav", "QGEN").
class TDataSet : public QObject
{
    Q_OBJECT
public:
    explicit TDataSet(TSession* session, QObject* parent = nullptr);
    ~TDataSet() override;

    TSession* Session() const { return m_session; }
    void SetDatabaseName(const QString& alias);
    QString DatabaseName() const;

    bool Active() const;
    void SetActive(bool active);
    virtual void Open() = 0;
    void Close();

    TDataSetState State() const;
    bool Modified() const;
    bool IsEmpty() const;

    void First();
    void Prior();
    void Next();
    void Last();
    bool Bof() const;     // true after First/opening, or a Prior that found no row before
    bool Eof() const;     // true after a Next that found no row after, or Last; always on an empty dataset
    bool AtFirst() const; // the current row has no row before it (or the dataset is empty)
    bool AtLast() const;  // the current row has no row after it (or the dataset is empty)

    // Columns are matched without regard to case; an unknown name raises "<name>: Field 'x' not found".
    TField& FieldByName(const QString& name);
    const std::vector<std::unique_ptr<TField>>& Fields() const;

    // During a DataChanged that tells of one field's new value, that field (the row and the state are as
    // they were, so observers of other fields have nothing to redo); otherwise null.
    const TField* ChangedField() const;

    // Hands every control's pending text to the row (the data sources' updaters); Post calls it first.
    void UpdateRecord();

signals:
    void StateChanged(); // opened, closed, entered or left edit/insert
    void DataChanged();  // current row moved or reloaded, or a field value changed

protected:
    struct TImpl;
    std::unique_ptr<TImpl> d;

private:
    friend class TField;
    friend class TDataSource;
    friend class TSession;
    TSession* m_session;
    std::vector<TDataSource*> m_sources;
};

// Links a dataset to the data-bound controls and the navigator that observe it.
class TDataSource : public QObject
{
    Q_OBJECT
public:
    explicit TDataSource(TDataSet* dataSet, QObject* parent = nullptr);
    ~TDataSource() override;

    TDataSet* DataSet() const { return m_dataSet; }
    // A control registers how it hands its pending text to the row; removed when the control dies.
    void AddUpdater(QObject* control, std::function<void()> updateData);

signals:
    void StateChanged();
    void DataChanged();

private:
    friend class TDataSet;
    TDataSet* m_dataSet;
    std::vector<std::pair<QObject*, std::function<void()>>> m_updaters;
};
